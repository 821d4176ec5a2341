#pragma once

#include <cstdint>

#include "flash/component_values.hpp"

namespace sepflash {

inline constexpr Real kFlashTolerance = 1.0e-6f;
inline constexpr std::int32_t kFlashIterationLimit = 20;

struct FlashResult {
    Real vaporFraction;               // V, moles of vapor per mole of feed, within [0, 1]
    ComponentValues liquid{};         // x_i = z_i / ((K_i - 1) V + 1), not normalised
    ComponentValues vapor{};          // y_i = K_i x_i, not normalised
    std::int32_t iterationCount = 0;  // Newton steps taken
    // The last change of V was within the tolerance, also when that happened on the last step
    // allowed; false when the iteration stopped at its step limit.
    bool converged = false;
    Real residual;  // g at the vapor fraction the last step started from (0 with no step)
};

// Splits a feed at one stage: the root in [0, 1] of the Rachford-Rice sum
//   g(V) = sum z_i (K_i - 1) / (1 + V (K_i - 1))
// by Newton's method from V = 0.5, each step held within [0, 1]. Converged when V changes by no
// more than the tolerance; after the step with count 21 the iteration stops regardless, and the
// result says whether it had converged: it never ends the run. Only the first componentCount
// components take part.
//
// A zero derivative (every K_i = 1, an empty feed, no components) or a zero denominator ends
// the run with a division by zero.
FlashResult solveFlash(std::int32_t componentCount, const ComponentValues& feed,
                       const ComponentValues& equilibriumRatios, Real tolerance);

}  // namespace sepflash
