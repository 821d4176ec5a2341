// The checks of the stage count and the stage numbers the studies are given.

#include "studies/stage_checks.hpp"

#include <algorithm>
#include <string>

#include "core/concat.hpp"

namespace sepflash {

// Stops a study with a fatal error when a stage count or number cannot be used. The three checks
// build their message and pass it to refuseCount, which always throws, so code after a check may
// rely on it.
void refuseCount(const std::string& message) {
    throw FatalError(message, kIntegerFormatCode,
                     static_cast<std::uint16_t>(IoErrorKind::dataFormat));
}

// Only the upper limit is checked; zero and negative counts pass.
void checkStageCount(const FluidCase& fluidCase) {
    if (fluidCase.stageCount > kMaxStages) {
        refuseCount(concat("Number of separators ", std::to_string(fluidCase.stageCount),
                           " above limit of ", std::to_string(kMaxStages)));
    }
}

void checkStageNumber(std::int32_t stage) {
    if (stage < 1 || stage > kMaxStages) {
        refuseCount(concat("Stage ", std::to_string(stage),
                           " is not a separator stage: they are 1 to ",
                           std::to_string(kMaxStages)));
    }
}

void checkStageOfCase(const FluidCase& fluidCase, std::int32_t stage) {
    checkStageCount(fluidCase);
    checkStageNumber(stage);
    if (stage > fluidCase.stageCount) {
        // A negative count is shown as 0, and any stage is refused for it.
        refuseCount(concat("Stage ", std::to_string(stage), " is not one of the case's ",
                           std::to_string(std::max(fluidCase.stageCount, 0)), " separator stages"));
    }
}

}  // namespace sepflash
