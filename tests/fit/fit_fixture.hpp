#pragma once

// Separator tests the program makes of a case, as a laboratory would write them down; a whole
// run of sepflash-fit in-process; a case compared bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "fit/fit_tool.hpp"
#include "report/data_text.hpp"

namespace sepflash::testing {

// The stages of one test: pressure and temperature of each.
using StageSet = std::vector<std::pair<float, float>>;

// The worked case's train with its first stage at that pressure: 75 deg F, then the stock tank
// at 14.7 psia and 60 deg F.
inline StageSet workedStages(float firstPressure) {
    return {{firstPressure, 75.0f}, {14.7f, 60.0f}};
}

// A tests file of the case's trains through the given stages, each figure the shortest decimal
// of the program's single, as the batch writes it: the four figures of the train and each stage's
// gas-oil ratio. The stages are as many as the longest test has.
inline std::string testsMadeBy(const FluidCase& fluidCase, const std::vector<StageSet>& trains) {
    std::size_t stages = 0;
    for (const StageSet& train : trains) {
        stages = std::max(stages, train.size());
    }
    std::string text;
    for (std::size_t s = 1; s <= stages; ++s) {
        text +=
            "stage_" + std::to_string(s) + "_pressure,stage_" + std::to_string(s) + "_temperature,";
    }
    text +=
        "oil_formation_volume_factor,stock_tank_oil_gravity,gas_oil_ratio,"
        "separator_gas_gravity";
    for (std::size_t s = 1; s <= stages; ++s) {
        text += ",stage_" + std::to_string(s) + "_gas_oil_ratio";
    }
    text += "\r\n";
    for (const StageSet& train : trains) {
        FluidCase run = fluidCase;
        run.stageCount = static_cast<std::int32_t>(train.size());
        for (std::size_t s = 0; s < train.size(); ++s) {
            run.stagePressure[s] = train[s].first;
            run.stageTemperature[s] = train[s].second;
        }
        const TrainResult result = runSeparatorTrain(run);
        for (std::size_t s = 0; s < stages; ++s) {
            if (s < train.size()) {
                text += shortestDecimal(train[s].first) + "," + shortestDecimal(train[s].second);
            } else {
                text += ",";
            }
            text += ",";
        }
        text += shortestDecimal(result.oilFormationVolumeFactor) + ","
                + shortestDecimal(result.stockTankOilGravity) + ","
                + shortestDecimal(result.gasOilRatio) + ","
                + shortestDecimal(result.separatorGasGravity);
        for (std::size_t s = 0; s < stages; ++s) {
            text += ",";
            if (s < train.size()) {
                text += shortestDecimal(result.stages[s].gasOilRatio);
            }
        }
        text += "\r\n";
    }
    return text;
}

inline bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

inline bool sameBits(const FluidCase& a, const FluidCase& b) {
    bool same = a.stageCount == b.stageCount
                && sameBits(a.plusMolecularWeight, b.plusMolecularWeight)
                && sameBits(a.plusSpecificGravity, b.plusSpecificGravity)
                && sameBits(a.reservoirPressure, b.reservoirPressure)
                && sameBits(a.reservoirTemperature, b.reservoirTemperature)
                && sameBits(a.standardPressure, b.standardPressure)
                && sameBits(a.standardTemperature, b.standardTemperature);
    for (std::size_t i = 0; i < a.feedComposition.size(); ++i) {
        same = same && sameBits(a.feedComposition[i], b.feedComposition[i]);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.stageCount); ++i) {
        same = same && sameBits(a.stagePressure[i], b.stagePressure[i])
               && sameBits(a.stageTemperature[i], b.stageTemperature[i]);
    }
    return same;
}

struct FitRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline FitRun runFit(const std::vector<std::string>& arguments, const std::string& input = {}) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    FitRun run;
    FitStreams streams{.in = in, .out = out, .err = err};
    run.status = runFitTool(views, streams);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace sepflash::testing
