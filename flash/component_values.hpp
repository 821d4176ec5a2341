#pragma once

#include <array>
#include <cstddef>

#include "flash/real.hpp"
#include "run/fluid_case.hpp"

namespace sepflash {

// One real per component, in ComponentIndex order: compositions, K-values, constant tables.
using ComponentValues = std::array<Real, kComponentCount>;

constexpr std::size_t indexOf(ComponentIndex component) {
    return static_cast<std::size_t>(component);
}

inline ComponentValues toReals(const Composition& composition) {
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
