/*
 * Puts the questions of a case in a fixed order and stores each answer in its field of a
 * FluidCase. A question is a listWrite followed by a listRead on the same ListIo, so the order of
 * the calls is also the order of the answers in a case file. The stream overload runs the same
 * dialogue with the prompts discarded. An error leaves as an exception, with the answers before it
 * already stored.
 */
#include "console/dialogue.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/components.hpp"
#include "core/fatal_error.hpp"

namespace sepflash {

namespace {

// Every blank of these texts is part of what the user sees.
constexpr std::array<std::string_view, kComponentCount> kMoleFractionPrompts =
    componentColumn(&Component::prompt);
constexpr std::string_view kSpecificGravityPrompt = "Input specific gravity heptanes plus:";
constexpr std::string_view kMolecularWeightPrompt =
    "Input molecular weight heptanes plus (lbs    /(lb*mole)):";
// The 10 is written out here, while the check and its error text take kMaxStages, so the two must
// change together.
constexpr std::string_view kStageCountPrompt = "Input number of separators (limit 10):";
constexpr std::string_view kStagePrompt = "Input stage";
// The blank in front parts this text from the stage number, which ends flush right in its item.
constexpr std::string_view kStagePressurePrompt = " separator pressure        (psia):";
constexpr std::string_view kStageTemperaturePrompt = " separator temperature    (deg. F.):";
constexpr std::string_view kReservoirPressurePrompt = "Input reservoir pressure (psia):";
constexpr std::string_view kReservoirTemperaturePrompt = "Input reservoir temperature (deg. F.):";
constexpr std::string_view kStandardPressurePrompt = "Input standard pressure: (psia)";
constexpr std::string_view kStandardTemperaturePrompt = "Input standard temperature (deg. F.):";

void ask(ListIo& console, std::string_view prompt, float& target) {
    console.listWrite({prompt});
    console.listRead(target);
}

FatalError stageLimitError() {
    return FatalError("Number of separators above limit of " + std::to_string(kMaxStages),
                      kIntegerFormatCode, static_cast<std::uint16_t>(IoErrorKind::dataFormat));
}

}  // namespace

void readCase(ListIo& console, FluidCase& fluidCase) {
    // The prompt and the fraction of a component share one index, so both arrays must keep the
    // same component order.
    for (std::size_t i = 0; i < kMoleFractionPrompts.size(); ++i) {
        ask(console, kMoleFractionPrompts[i], fluidCase.feedComposition[i]);
    }
    ask(console, kSpecificGravityPrompt, fluidCase.plusSpecificGravity);
    ask(console, kMolecularWeightPrompt, fluidCase.plusMolecularWeight);

    console.listWrite({kStageCountPrompt});
    console.listRead(fluidCase.stageCount);
    // Refused before any stage question: there are no slots for more stages.
    if (fluidCase.stageCount > kMaxStages) {
        // Thrown before any other read, since withLastAnswer reports the line number and text of
        // the last answer.
        throw console.withLastAnswer(stageLimitError(),
                                     "is above the limit of " + std::to_string(kMaxStages));
    }
    const std::int32_t stageCount = fluidCase.stageCount;
    for (std::int32_t stage = 1; stage <= stageCount; ++stage) {
        // Stages count from 1 in the prompts and from 0 in the arrays: stage 2 goes to slot 1.
        const auto slot = static_cast<std::size_t>(stage - 1);
        console.listWrite({kStagePrompt, stage, kStagePressurePrompt});
        console.listRead(fluidCase.stagePressure[slot]);
        console.listWrite({kStagePrompt, stage, kStageTemperaturePrompt});
        console.listRead(fluidCase.stageTemperature[slot]);
    }

    ask(console, kReservoirPressurePrompt, fluidCase.reservoirPressure);
    ask(console, kReservoirTemperaturePrompt, fluidCase.reservoirTemperature);
    ask(console, kStandardPressurePrompt, fluidCase.standardPressure);
    ask(console, kStandardTemperaturePrompt, fluidCase.standardTemperature);
}

FluidCase readCase(std::istream& answers, std::vector<AnswerRecord>* log) {
    StreamInput in(answers);
    DiscardingOutput prompts;
    ListIo console(in, prompts);
    console.keepAnswers(log);
    // A null answer leaves the value that a new FluidCase starts with.
    FluidCase fluidCase;
    readCase(console, fluidCase);
    return fluidCase;
}

}  // namespace sepflash
