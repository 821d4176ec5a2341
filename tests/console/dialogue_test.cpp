/*
 * Runs the whole question dialogue on string streams, with scripted answers going in, and checks
 * both the exact transcript and the FluidCase that readCase fills. The expected transcript is put
 * together from the fixed questions, a pressure and a temperature question for each stage, and the
 * closing conditions. Answers are matched to questions by order alone, so a question added,
 * dropped or moved shifts the values after it. Refused input leaves as a FatalError, and the
 * transcript then shows how far the dialogue had come.
 */
#include "console/dialogue.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/fatal_error.hpp"

namespace sepflash {
namespace {

// The questions up to the number of separators, as the console shows them once answered.
constexpr const char* kFixedPrompts =
    "Input mole fraction carbon dioxide:\r\n"
    "Input mole fraction hydrogen sulfide:\r\n"
    "Input mole fraction nitrogen:\r\n"
    "Input mole fraction methane:\r\n"
    "Input mole fraction ethane:\r\n"
    "Input mole fraction propane:\r\n"
    "Input mole fraction isobutane:\r\n"
    "Input mole fraction n-butane:\r\n"
    "Input mole fraction isopentane:\r\n"
    "Input mole fraction n-pentane:\r\n"
    "Input mole fraction hexanes:\r\n"
    "Input mole fraction heptanes plus:\r\n"
    "Input specific gravity heptanes plus:\r\n"
    "Input molecular weight heptanes plus (lbs    /(lb*mole)):\r\n"
    "Input number of separators (limit 10):\r\n";

// These follow the stage questions, or come straight after the separator count when there are no
// stages.
constexpr const char* kConditionPrompts =
    "Input reservoir pressure (psia):\r\n"
    "Input reservoir temperature (deg. F.):\r\n"
    "Input standard pressure: (psia)\r\n"
    "Input standard temperature (deg. F.):\r\n";

// The fluid of the worked example, up to and including the heptanes-plus molecular weight.
constexpr const char* kWorkedFluid =
    "0.0091\n0.0\n0.0016\n0.3647\n0.0967\n0.0695\n0.0144\n0.0393\n0.0144\n0.0141\n0.0433\n"
    "0.3329\n0.8515\n218.0\n";

// The streams are declared before console because members are initialised in declaration order and
// console is constructed from both.
struct Dialogue {
    explicit Dialogue(std::string answers) : in(std::move(answers)), console(in, out) {}

    // An exception from readCase skips endOpenLine. The transcripts of failing runs still finish
    // with a line end, since a read closes the prompt's line before it takes the answer.
    void run() {
        readCase(console, fluidCase);
        console.endOpenLine();
    }

    std::istringstream in;
    std::ostringstream out;
    ListIo console;
    FluidCase fluidCase;
};

TEST(Dialogue, TheWorkedCaseAsksEveryQuestionInOrder) {
    // After the count of 2 the answers alternate pressure and temperature: 500 and 75 for stage 1,
    // 14.7 and 60 for stage 2. The reservoir and standard conditions come last.
    Dialogue dialogue(std::string(kWorkedFluid) + "2\n500\n75\n14.7\n60\n4000\n220\n14.7\n60\n");
    dialogue.run();
    EXPECT_EQ(dialogue.out.str(),
              std::string(kFixedPrompts)
                  + "Input stage            1 separator pressure        (psia):\r\n"
                    "Input stage            1 separator temperature    (deg. F.):\r\n"
                    "Input stage            2 separator pressure        (psia):\r\n"
                    "Input stage            2 separator temperature    (deg. F.):\r\n"
                  + kConditionPrompts);

    const FluidCase& fluid = dialogue.fluidCase;
    const Composition feed = {0.0091f, 0.0f,    0.0016f, 0.3647f, 0.0967f, 0.0695f,
                              0.0144f, 0.0393f, 0.0144f, 0.0141f, 0.0433f, 0.3329f};
    EXPECT_EQ(fluid.feedComposition, feed);
    // The specific gravity is asked first.
    EXPECT_EQ(fluid.plusSpecificGravity, 0.8515f);
    EXPECT_EQ(fluid.plusMolecularWeight, 218.0f);
    EXPECT_EQ(fluid.stageCount, 2);
    // Only two values are listed, so the comparison also requires the slots after stage 2 to keep
    // their default.
    const StageValues pressures = {500.0f, 14.7f};
    const StageValues temperatures = {75.0f, 60.0f};
    EXPECT_EQ(fluid.stagePressure, pressures);
    EXPECT_EQ(fluid.stageTemperature, temperatures);
    EXPECT_EQ(fluid.reservoirPressure, 4000.0f);
    EXPECT_EQ(fluid.reservoirTemperature, 220.0f);
    EXPECT_EQ(fluid.standardPressure, 14.7f);
    EXPECT_EQ(fluid.standardTemperature, 60.0f);
}

TEST(Dialogue, NoStageQuestionForACountOfZeroOrBelow) {
    // The lone comma is a null answer, which leaves the count as a new FluidCase has it, and that
    // must act like zero.
    for (const char* count : {"0", "-3", ","}) {
        SCOPED_TRACE(count);
        // The answer after the count is 4000; a stray stage question would swallow it and shift
        // the reservoir pressure.
        Dialogue dialogue(std::string(kWorkedFluid) + count + "\n4000\n220\n14.7\n,\n");
        dialogue.run();
        EXPECT_EQ(dialogue.out.str(), std::string(kFixedPrompts) + kConditionPrompts);
        EXPECT_EQ(dialogue.fluidCase.reservoirPressure, 4000.0f);
        EXPECT_EQ(dialogue.fluidCase.standardTemperature, 0.0f);  // the null answer
        EXPECT_EQ(dialogue.fluidCase.stagePressure, StageValues{});
    }
}

TEST(Dialogue, TenStagesFillEverySlot) {
    std::string answers = std::string(kWorkedFluid) + "10\n";
    for (int stage = 1; stage <= 10; ++stage) {
        // Stage n gets pressure 100n and temperature n, so swapped or shifted slots show up: stage
        // 10 must put 1000 and 10 at index 9.
        answers += std::to_string(stage * 100) + "\n" + std::to_string(stage) + "\n";
    }
    Dialogue dialogue(answers + "4000\n220\n14.7\n60\n");
    dialogue.run();
    const std::string transcript = dialogue.out.str();
    EXPECT_NE(transcript.find("Input stage            9 separator temperature    (deg. F.):\r\n"
                              "Input stage           10 separator pressure        (psia):\r\n"
                              "Input stage           10 separator temperature    (deg. F.):\r\n"
                              "Input reservoir pressure (psia):\r\n"),
              std::string::npos);
    EXPECT_EQ(dialogue.fluidCase.stagePressure[9], 1000.0f);
    EXPECT_EQ(dialogue.fluidCase.stageTemperature[9], 10.0f);
    EXPECT_EQ(dialogue.fluidCase.standardTemperature, 60.0f);
}

TEST(Dialogue, MoreThanTenStagesAreRefusedBeforeAnyStageQuestion) {
    // 11 is the first count past the limit, 16#B is the same number in base 16, and 2147483647 is
    // the largest 32-bit signed integer.
    for (const char* count : {"11", "16#B", "2147483647"}) {
        SCOPED_TRACE(count);
        // The 500 and 75 are there to be read, so a transcript that ends at the count question
        // shows a refusal and not a lack of input.
        Dialogue dialogue(std::string(kWorkedFluid) + count + "\n500\n75\n");
        try {
            dialogue.run();
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.message(), "Number of separators above limit of 10");
            EXPECT_EQ(error.code(), 1274);
            EXPECT_EQ(error.status(), 14);
        }
        EXPECT_EQ(dialogue.out.str(), kFixedPrompts);
    }
}

TEST(Dialogue, AnUnreadableAnswerEndsTheDialogueAtItsQuestion) {
    // The third answer is no number. The fourth is valid but must stay unread: the dialogue
    // neither repeats the question nor goes on to methane.
    Dialogue dialogue("0.0091\n0.0\nabc\n0.3647\n");
    try {
        dialogue.run();
        ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), 1236);
    }
    EXPECT_EQ(dialogue.out.str(),
              "Input mole fraction carbon dioxide:\r\n"
              "Input mole fraction hydrogen sulfide:\r\n"
              "Input mole fraction nitrogen:\r\n");
}

}  // namespace
}  // namespace sepflash
