#pragma once

// The inputs of the worked two-stage case: a black oil with heptanes plus of 218 lb/lb-mole,
// flashed at 500 psia and 75 deg F, then at 14.7 psia and 60 deg F.

#include "core/fluid_case.hpp"

namespace sepflash::testing {

inline FluidCase workedCaseInputs() {
    FluidCase c;
    c.feedComposition = {0.0091f, 0.0f,    0.0016f, 0.3647f, 0.0967f, 0.0695f,
                         0.0144f, 0.0393f, 0.0144f, 0.0141f, 0.0433f, 0.3329f};
    c.plusMolecularWeight = 218.0f;
    c.plusSpecificGravity = 0.8515f;
    c.stageCount = 2;
    c.stagePressure[0] = 500.0f;
    c.stageTemperature[0] = 75.0f;
    c.stagePressure[1] = 14.7f;
    c.stageTemperature[1] = 60.0f;
    c.reservoirPressure = 4000.0f;
    c.reservoirTemperature = 220.0f;
    c.standardPressure = 14.7f;
    c.standardTemperature = 60.0f;
    return c;
}

}  // namespace sepflash::testing
