// The sepflash-sweep executable as a shell runs it: the worked sweep with its plot, and a bad
// option, with their exit statuses and where their output goes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/xml_check.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::readBytes;

struct Outcome {
    // A value no finished run can give: an exit status is 0 to 255, and a signal is reported as
    // 128 plus its number.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the executable in the current directory with the file input on standard input.
Outcome run(const std::vector<std::string>& arguments, const std::string& input) {
    // The cast is needed because execv takes pointers to non-const characters; it does not write
    // through them.
    std::vector<char*> argv = {const_cast<char*>("sepflash-sweep")};
    // Taken by reference, since the stored pointers must point into the caller's strings; a copy
    // made for each turn would be gone before execv reads it.
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        // One level above the run's directory, so a listing of that directory shows what the tool
        // wrote and nothing of the test's own. Each run overwrites the files of the one before.
        const int out = ::open("../stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("../stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // If the redirection fails, the child leaves with 127, the status a shell gives for a
        // command it cannot find. It uses _exit so that the copy of the test program does not run
        // its exit handlers or write out its buffers a second time.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0
            || ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        ::alarm(60);  // a run that hangs fails instead of stalling the suite
        ::execv(SEPFLASH_SWEEP_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    int waitStatus = 0;
    ::waitpid(child, &waitStatus, 0);
    Outcome outcome;
    // The alarm set before execv stays set in the new program, so a run that hangs is ended by
    // SIGALRM, which is 14 on Linux, and gives 128 + 14 = 142.
    outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    // Read after the wait, when the child has ended and its output is complete.
    outcome.out = readBytes("../stdout");
    outcome.err = readBytes("../stderr");
    return outcome;
}

// Runs in a directory of its own inside the scratch directory, which takes the output.
class SweepExecutable : public testing::ScratchDirectory {
protected:
    void SetUp() override {
        // The base must come first: the relative path below is resolved in the scratch directory
        // it sets up.
        ScratchDirectory::SetUp();
        std::filesystem::create_directory("run");
        std::filesystem::current_path("run");
    }
};

TEST_F(SweepExecutable, TheWorkedSweepPrintsTheTableAndTheOptimumAndWritesThePlot) {
    const Outcome outcome =
        run({"--stage", "1", "--from", "20", "--to", "1000", "--points", "50", "--svg", "plot.svg"},
            SEPFLASH_EXAMPLES_DIR "/worked.case");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> lines = testing::linesOf(outcome.out);
    // Four lines of heading, the 50 points and five closing lines. The test stops on another
    // count, since the lines below are read by index.
    ASSERT_EQ(lines.size(), 4u + 50u + 5u);
    EXPECT_EQ(lines[0],
              "Stage 1 pressure sweep: 50 points from 20 to 1000 psia (the case: 500 psia)");
    EXPECT_EQ(
        lines[4 + 24],
        "        500     1.4662      40.36      796.8      .9388     1501.1     .42991  case");
    EXPECT_EQ(lines[55], "Highest stock tank oil gravity, 41.27 deg API, at 140 psia:");
    EXPECT_EQ(lines[57], "Lowest oil formation volume factor, 1.4272 bbl/STB, at 140 psia:");
    EXPECT_EQ(testing::xmlProblem(readBytes("plot.svg")), "");
    EXPECT_EQ(testing::entriesOf("."), std::set<std::string>{"plot.svg"});
}

TEST_F(SweepExecutable, TheVolatileGridAndTheOptimumOfItsStages) {
    const Outcome grid =
        run({"--stage", "1", "--from", "300", "--to", "1500", "--points", "25", "--stage", "2",
             "--from", "30", "--to", "300", "--points", "28", "--svg", "grid.svg"},
            SEPFLASH_EXAMPLES_DIR "/volatile_oil.case");
    EXPECT_EQ(grid.status, 0);
    EXPECT_EQ(grid.err, "");
    const std::vector<std::string> lines = testing::linesOf(grid.out);
    // Title, ranges, blank, matrix title and heading, 25 rows, blank, two heading lines, the
    // two optima and the case with their rows.
    ASSERT_EQ(lines.size(), 5u + 25u + 3u + 6u);
    EXPECT_EQ(lines[0],
              "Stage 1 and stage 2 pressure grid: 25 x 28 points (the case: 900 and 150 psia)");
    // The two optima and the case take two lines each from here on, so their titles stand at 33,
    // 35 and 37. Both pressures are on the grid, whose steps are 50 and 10 psia.
    EXPECT_EQ(lines[33], "Highest stock tank oil gravity, 48.03 deg API, at 550 and 70 psia:");
    EXPECT_EQ(lines[37], "The case, 900 and 150 psia:");
    EXPECT_EQ(testing::xmlProblem(readBytes("grid.svg")), "");

    // No stage is named, so the search takes stages 1 and 2. Trains that met a fault give a
    // warning on standard error and leave the exit status at 0.
    const Outcome optimum = run({"--optimize"}, SEPFLASH_EXAMPLES_DIR "/volatile_oil.case");
    EXPECT_EQ(optimum.status, 0);
    EXPECT_TRUE(
        optimum.err.starts_with("sepflash-sweep: 102 of 520 trains of the search met a "
                                "fault and were counted as worst"))
        << optimum.err;
    EXPECT_TRUE(optimum.out.starts_with(
        "Stages 1 and 2 for the highest stock tank oil gravity, from 14.7 to 5300 psia: "))
        << optimum.out;
    // The plot is left from the grid; the search, given no file option, adds nothing.
    EXPECT_EQ(testing::entriesOf("."), std::set<std::string>{"grid.svg"});
}

TEST_F(SweepExecutable, ABadOptionIsOneLineOnStandardErrorWithExitTwo) {
    const Outcome outcome = run({"--points", "0"}, SEPFLASH_EXAMPLES_DIR "/worked.case");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "sepflash-sweep: --points 0 is out of range 2 to 100000 (see --help)\n");
    // This option is wrong only for a case of two stages, so the case has to be read to find it
    // out. It still counts as a usage error, with status 2 and an empty standard output.
    const Outcome last = run({"--optimize", "--stage", "2"}, SEPFLASH_EXAMPLES_DIR "/worked.case");
    EXPECT_EQ(last.status, 2);
    EXPECT_EQ(last.out, "");
    EXPECT_TRUE(last.err.starts_with("sepflash-sweep: --stage 2 is the case's last stage"));
}

}  // namespace
}  // namespace sepflash
