/*
 * Converts per-component arrays between plain floats and the Real type of the calculations,
 * element by element, so the ComponentIndex order is kept both ways.
 */
#pragma once

#include <array>
#include <cstddef>

#include "core/fluid_case.hpp"
#include "core/real.hpp"
#include "flash/component_tables.hpp"

namespace sepflash {

// One real per component, in ComponentIndex order: compositions, K-values, constant tables.
using ComponentValues = std::array<Real, kComponentCount>;

constexpr std::size_t indexOf(ComponentIndex component) {
    return static_cast<std::size_t>(component);
}

// Being constexpr, it also converts the constant float tables at compile time, as the equilibrium
// ratios do with theirs.
constexpr ComponentValues toReals(const Composition& composition) {
    ComponentValues values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = Real(composition[i]);
    }
    return values;
}

inline Composition toFloats(const ComponentValues& values) {
    Composition composition{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        composition[i] = values[i].value();
    }
    return composition;
}

}  // namespace sepflash
