#pragma once

// The case: what the dialogue (or a case file) gives, and all the separator train needs. Plain
// single-precision data; the calculation works on it through the checked real type.

#include <array>
#include <cstdint>

#include "limits.hpp"

namespace sepflash {

// Position of a component in every per-component array, counted from 0 here: the method's
// component 1 (carbon dioxide) is index 0.
enum class ComponentIndex : std::int32_t {
    carbonDioxide,
    hydrogenSulfide,
    nitrogen,
    methane,
    ethane,
    propane,
    isobutane,
    nButane,
    isopentane,
    nPentane,
    hexanes,
    heptanesPlus,
};

// Twelve mole fractions in ComponentIndex order; never normalised.
using Composition = std::array<float, kComponentCount>;
// Per-stage values; stage 1 is slot 0.
using StageValues = std::array<float, kMaxStages>;

struct FluidCase {
    Composition feedComposition{};   // mole fraction
    float plusMolecularWeight = 0;   // lb/lb-mole
    float plusSpecificGravity = 0;   // water = 1
    std::int32_t stageCount = 0;     // stages 1 .. stageCount are used
    float reservoirPressure = 0;     // psia
    float reservoirTemperature = 0;  // deg F
    StageValues stagePressure{};     // psia
    StageValues stageTemperature{};  // deg F
    float standardPressure = 0;      // psia
    float standardTemperature = 0;   // deg F
};

}  // namespace sepflash
