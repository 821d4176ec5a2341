// Any bytes as the answers of a case; for every case whose train runs, the figures beyond the
// five answers never throw: each is a number or NaN, and every NaN comes with a warning. A true
// vapour pressure lies within the range it is sought in.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool finiteOrEmpty(float v) {
    return std::isfinite(v) || std::isnan(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answers(reinterpret_cast<const char*>(data), size);
    sepflash::TrainResult result;
    sepflash::FluidCase fluid;
    try {
        fluid = sepflash::readCase(answers);
        result = sepflash::runSeparatorTrain(fluid);
    } catch (const sepflash::FatalError&) {
        return 0;
    }
    std::vector<std::string> warnings;
    sepflash::addStageFigures(fluid, result, warnings);
    bool empty = false;
    for (const sepflash::StageResult& stage : result.stages) {
        for (const float v :
             {stage.cumulativeGasOilRatio, stage.liquidDensity, stage.shrinkageFactor}) {
            require(finiteOrEmpty(v));
            empty = empty || std::isnan(v);
        }
        require(std::isnan(stage.liquidDensity) || stage.liquidDensity > 0.0f);
    }
    require(!empty || !warnings.empty());

    std::vector<std::string> vaporWarnings;
    const float tvp = sepflash::trueVaporPressure(result, vaporWarnings);
    require(std::isnan(tvp) == (vaporWarnings.size() == 1));
    require(std::isnan(tvp) || (tvp >= 0.1f && tvp <= 1000.0f));
    return 0;
}
