// sepflash's --summary and --explain as a person reads them on standard error and standard
// output, run in-process in a directory of each test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sepflash/program.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

const fs::path kExamples = SEPFLASH_EXAMPLES_DIR;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run(std::vector<std::string_view> arguments) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    StreamInput inEnd(in);
    StreamOutput outEnd(out);
    StreamOutput errEnd(err);
    Outcome outcome;
    outcome.status = runProgram(arguments, {.in = inEnd, .out = outEnd, .err = errEnd});
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

using Summary = testing::ScratchDirectory;

// The five answers, then a row for each stage under its heads, in the report's editing.
TEST_F(Summary, GivesTheAnswersAndARowPerStage) {
    const std::string worked = (kExamples / "worked.case").string();
    const Outcome outcome = run({"-q", "--summary", worked});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              "Oil formation volume factor            1.4662  bbl/STB\n"
              "Stock tank oil gravity                  40.36  deg API\n"
              "Gas-oil ratio                           796.8  SCF/STB\n"
              "Separator gas gravity                   .9388  air = 1\n"
              "Separator gas gross heating value      1501.1  BTU/SCF\n"
              "\n"
              "stage  pressure  temperature  vapour fraction  gas-oil ratio  gas gravity  "
              "heating value\n"
              "          psia        deg F    moles per mole        SCF/STB      air = 1        "
              "BTU/SCF\n"
              "    1     500.0         75.0           .34970          488.8        .6794         "
              "1152.8\n"
              "    2      14.7         60.0           .33891          308.0       1.3503         "
              "2053.7\n");
    EXPECT_EQ(readBytes("Results"), readBytes(kExamples / "worked.results"));
}

// Quiet, --explain still shows where the case stops, on standard output, but writes no note
// of it to standard error.
TEST_F(Summary, ExplainQuietlyHasNoNoteLine) {
    std::string answers = readBytes(kExamples / "worked.case");
    answers.replace(answers.find("0.3647"), 6, "abc");
    writeBytes("case", answers);
    const std::string context = "line 4, \"Input mole fraction methane:\": \"abc\" is not a number";
    const Outcome loud = run({"--explain", "case"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_EQ(loud.err, "sepflash: note: " + context + "\n");
    const Outcome quiet = run({"-q", "--explain", "case"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, loud.out);
    EXPECT_NE(quiet.out.find("\n" + context + "\n\r\n? Error: Data format error"),
              std::string::npos)
        << quiet.out;
}

}  // namespace
}  // namespace sepflash
