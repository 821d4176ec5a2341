#pragma once

// What the separator train gives: the five answers of the report, the two compositions it
// prints, and the stage-by-stage picture behind them. Every value is the exact single the
// calculation arrived at; nothing is rounded for show.

#include <cstdint>
#include <vector>

#include "fluid_case.hpp"

namespace sepflash {

struct StageResult {
    float pressure = 0;               // psia
    float temperature = 0;            // deg F
    float vaporFraction = 0;          // V, moles of vapour per mole of this stage's feed
    std::int32_t iterationCount = 0;  // Newton steps taken
    // The last change of V met the flash tolerance (also on the last step allowed). False
    // when the flash stopped at its step limit: V is then the last iterate.
    bool converged = false;
    float gasMoles = 0;               // moles of gas leaving this stage per mole of reservoir fluid
    Composition liquidComposition{};  // x, as the flash returned it (not normalised)
    Composition vaporComposition{};   // y, as the flash returned it (not normalised)
    // The separator gas formulas applied to this stage's vapour alone: gravity (air = 1),
    // gross heating value [BTU/SCF], and the stage's gas over the stock tank oil [SCF/STB].
    // The stage gas-oil ratios add up to the train's within the rounding of the sum. A figure
    // whose own arithmetic meets a fault is NaN; it never ends the train.
    float gasGravity = 0;
    float gasHeatingValue = 0;
    float gasOilRatio = 0;
};

struct TrainResult {
    float oilFormationVolumeFactor = 0;  // bbl/STB
    float stockTankOilGravity = 0;       // deg API
    float gasOilRatio = 0;               // SCF/STB
    float separatorGasGravity = 0;       // air = 1
    float separatorGasHeatingValue = 0;  // BTU/SCF, gross
    Composition oilComposition{};        // stock tank oil: the liquid leaving the last stage
    Composition gasComposition{};        // the gas of all stages over the total moles of gas
    float stockTankOilMoles = 0;         // L, per mole of reservoir fluid
    float stockTankOilDensity = 0;       // lb/ft3, at standard conditions: the gravity's density
    std::vector<StageResult> stages;     // one per stage, in order
};

}  // namespace sepflash
