#pragma once

// The case record of a run: the input half that the dialogue fills, the result half that the
// separator train fills, and the unit numbers through which the run talks to the console and
// to the report file. Plain single-precision data; the calculation works on it through the
// checked real type.

#include <array>
#include <cstdint>

namespace sepflash {

inline constexpr std::int32_t kComponentCount = 12;
inline constexpr std::int32_t kMaxStages = 10;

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
    // Input half, filled by the dialogue.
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

    // Result half, filled by the separator train.
    Composition oilComposition{};        // stock tank oil: the liquid leaving the last stage
    Composition gasComposition{};        // the gas of all stages together
    float oilFormationVolumeFactor = 0;  // bbl/STB
    float stockTankOilGravity = 0;       // deg API
    float gasOilRatio = 0;               // SCF/STB
    float separatorGasGravity = 0;       // air = 1
    float separatorGasHeatingValue = 0;  // BTU/SCF, gross
};

struct UnitAssignment {
    std::int32_t reportUnit = 1;
    std::int32_t consoleUnit = 0;
};

}  // namespace sepflash
