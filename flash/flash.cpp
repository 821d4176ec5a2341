#include "flash/flash.hpp"

#include <algorithm>

namespace sepflash {

FlashResult solveFlash(std::int32_t componentCount, const ComponentValues& feed,
                       const ComponentValues& equilibriumRatios, Real tolerance) {
    // Never read past the arrays, whatever count the caller gives.
    const auto count = static_cast<std::size_t>(
        std::clamp<std::int32_t>(componentCount, 0, static_cast<std::int32_t>(feed.size())));
    const ComponentValues& z = feed;
    const ComponentValues& ratios = equilibriumRatios;

    FlashResult result;
    Real v = 0.5f;
    Real vPrevious = 0.0f;
    // The change of V is measured after V has been held within [0, 1]; the count is looked at
    // before it is raised, so up to kFlashIterationLimit + 1 steps are taken.
    while (abs(v - vPrevious) > tolerance && result.iterationCount <= kFlashIterationLimit) {
        ++result.iterationCount;
        vPrevious = v;
        // g(V) and g'(V) = -sum z_i k_i^2 / s_i^2, with k_i = K_i - 1 and s_i = k_i V + 1, both
        // summed in component order.
        Real residual = 0.0f;
        Real slope = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const Real k = ratios[i] - 1.0f;
            const Real s = (k * vPrevious) + 1.0f;
            residual = ((k * z[i]) / s) + residual;
            // Numerator before denominator: the order in which a fault is met is the order
            // written.
            const Real numerator = (k * k) * z[i];
            slope = slope - (numerator / (s * s));
        }
        result.residual = residual;
        v = vPrevious - (residual / slope);
        if (v > 1.0f) {
            v = 1.0f;
        }
        if (v < 0.0f) {
            v = 0.0f;
        }
    }

    result.converged = !(abs(v - vPrevious) > tolerance);
    result.vaporFraction = v;
    for (std::size_t i = 0; i < count; ++i) {
        result.liquid[i] = z[i] / (((ratios[i] - 1.0f) * v) + 1.0f);
        result.vapor[i] = ratios[i] * result.liquid[i];
    }
    return result;
}

}  // namespace sepflash
