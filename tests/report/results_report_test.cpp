#include "report/results_report.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "core/fatal_error.hpp"
#include "support/worked_case.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

using testing::entriesOf;
using testing::readBytes;
using testing::writeBytes;

const std::string kFixtures = SEPFLASH_REPORT_FIXTURES;

// The worked two-stage case: its inputs, and results that print as the separator train's do.
FluidCase workedCase() {
    FluidCase c = testing::workedCaseInputs();
    c.oilComposition = {0.00019f, 0.0f,     0.0f,     0.00147f, 0.00919f, 0.03204f,
                        0.01358f, 0.04491f, 0.02357f, 0.02484f, 0.09063f, 0.75960f};
    c.gasComposition = {0.01582f, 0.0f,     0.00281f, 0.63861f, 0.16270f, 0.09775f,
                        0.01502f, 0.03507f, 0.00748f, 0.00600f, 0.00761f, 0.01113f};
    c.oilFormationVolumeFactor = 1.4662f;
    c.stockTankOilGravity = 40.36f;
    c.gasOilRatio = 796.8f;
    c.separatorGasGravity = 0.9388f;
    c.separatorGasHeatingValue = 1501.1f;
    return c;
}

std::string workedReport() {
    return readBytes(kFixtures + "/worked.results");
}

// The lines of a report without their CR LF; the end-of-file mark is checked and dropped.
std::vector<std::string> linesOf(std::string bytes) {
    EXPECT_EQ(bytes.substr(bytes.size() >= 3 ? bytes.size() - 3 : 0), "\r\n\x1A");
    bytes.pop_back();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
    return lines;
}

using ResultsReport = testing::ScratchDirectory;

TEST_F(ResultsReport, WorkedCaseGivesTheWorkedReportByteForByte) {
    ASSERT_FALSE(workedReport().empty());
    writeResultsReport(workedCase(), UnitAssignment{});
    EXPECT_EQ(readBytes("Results"), workedReport());
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
}

TEST_F(ResultsReport, FieldsTooNarrowShowAsterisksAndTheLineGoesOn) {
    FluidCase c = workedCase();
    c.reservoirTemperature = -100.0f;
    c.plusMolecularWeight = 100000.0f;
    c.stockTankOilGravity = 100.0f;
    writeResultsReport(c, UnitAssignment{});

    std::vector<std::string> expected = linesOf(workedReport());
    expected[4] = "Reservoir Conditions              4000.00             ******";
    expected[25] = "Molecular Weight Heptanes Plus      ********  Lbs/(Lb*Mole)";
    expected[28] = "Stock Tank Oil Gravity                *****   Deg. API";
    EXPECT_EQ(linesOf(readBytes("Results")), expected);
}

TEST_F(ResultsReport, OneLinePerStageUpToTheTenSlots) {
    struct StageCase {
        std::int32_t stageCount;
        std::size_t lines;
        std::string_view lastStageLine;  // empty: no stage line
    };
    constexpr StageCase kCases[] = {
        {1, 31, "Stage 1                            100.00              -9.50"},
        {10, 40, "Stage10                           1000.00             -95.00"},
        // Counts outside 1 to 10 pass the dialogue unchecked.
        {0, 30, ""},
        {-3, 30, ""},
        {11, 40, "Stage10                           1000.00             -95.00"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stageCount);
        FluidCase fluidCase = workedCase();
        fluidCase.stageCount = c.stageCount;
        for (std::size_t slot = 0; slot < fluidCase.stagePressure.size(); ++slot) {
            fluidCase.stagePressure[slot] = 100.0f * static_cast<float>(slot + 1);
            fluidCase.stageTemperature[slot] = -9.5f * static_cast<float>(slot + 1);
        }
        writeResultsReport(fluidCase, UnitAssignment{});
        const std::vector<std::string> lines = linesOf(readBytes("Results"));
        ASSERT_EQ(lines.size(), c.lines);
        const std::size_t stages = c.lines - 30;
        EXPECT_EQ(lines[4].substr(0, 20), "Reservoir Conditions");
        EXPECT_EQ(lines[5 + stages].substr(0, 19), "Standard Conditions");
        if (stages > 0) {
            EXPECT_EQ(lines[4 + stages], c.lastStageLine);
        }
        // The lines after the stage block are the worked report's, shifted.
        const std::vector<std::string> worked = linesOf(workedReport());
        EXPECT_TRUE(std::equal(worked.begin() + 7, worked.end(),
                               lines.begin() + 5 + static_cast<long>(stages)));
    }
}

// Runs the report of the worked case in a forked child, so that a change of user or a
// resource limit made by prepare stays there. Returns 0 when the report was written, the code
// of the FatalError it ended with, kCannotPrepare when prepare failed, or -1 for anything
// else; a child killed by a signal fails the test.
constexpr std::int32_t kCannotPrepare = -2;

std::int32_t reportInChild(const std::function<bool()>& prepare) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::int32_t result = -1;
        try {
            if (!prepare()) {
                result = kCannotPrepare;
            } else {
                writeResultsReport(workedCase(), UnitAssignment{});
                result = 0;
            }
        } catch (const FatalError& error) {
            result = error.code();
        } catch (...) {
            result = -1;
        }
        [[maybe_unused]] const auto ignored = ::write(channel[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::int32_t result = -1;
    const bool received = ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(received);
    return result;
}

constexpr uid_t kNobody = 65534;

// Permissions bind only a user other than root, so as root the child becomes nobody, and
// this directory and its files are given to nobody first.
bool actAsOrdinaryUser() {
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

bool giveToOrdinaryUser(const char* path) {
    return ::geteuid() != 0 || ::chown(path, kNobody, kNobody) == 0;
}

constexpr std::string_view kEarlierReport = "the report of the last good run\r\n\x1A";

struct Refusal {
    const char* what;
    mode_t directoryMode;
    mode_t earlierMode;  // 0: "Results" is a directory
};

TEST_F(ResultsReport, ResultsThatCannotBeReplacedStayAsTheyWere) {
    constexpr Refusal kRefusals[] = {
        {"Results is a directory", 0755, 0},
        {"Results is read-only", 0755, 0444},
        {"the directory is read-only", 0555, 0644},
    };
    for (const auto& c : kRefusals) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("Results");
        if (c.earlierMode == 0) {
            ASSERT_EQ(::mkdir("Results", 0755), 0);
        } else {
            writeBytes("Results", kEarlierReport);
            ASSERT_EQ(::chmod("Results", c.earlierMode), 0);
        }
        if (!giveToOrdinaryUser(".") || !giveToOrdinaryUser("Results")) {
            GTEST_SKIP() << "running as root without the right to give files to nobody";
        }
        ASSERT_EQ(::chmod(".", c.directoryMode), 0);
        const std::int32_t code = reportInChild(actAsOrdinaryUser);
        ASSERT_EQ(::chmod(".", 0755), 0);
        if (code == kCannotPrepare) {
            GTEST_SKIP() << "running as root without the right to become nobody";
        }
        EXPECT_EQ(code, kCannotCreateCode);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
        if (c.earlierMode == 0) {
            EXPECT_TRUE(std::filesystem::is_empty("Results"));
        } else {
            EXPECT_EQ(readBytes("Results"), kEarlierReport);
        }
    }
}

TEST_F(ResultsReport, AnOrdinaryUserReplacesAWritableResults) {
    // The control for the refusals above: the same child succeeds when it may write.
    writeBytes("Results", kEarlierReport);
    if (!giveToOrdinaryUser(".") || !giveToOrdinaryUser("Results")) {
        GTEST_SKIP() << "running as root without the right to give files to nobody";
    }
    const std::int32_t code = reportInChild(actAsOrdinaryUser);
    if (code == kCannotPrepare) {
        GTEST_SKIP() << "running as root without the right to become nobody";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes("Results"), workedReport());
}

TEST_F(ResultsReport, AFileSizeLimitEndsTheReportAndKeepsTheEarlierOne) {
    const std::size_t reportSize = workedReport().size();
    ASSERT_GT(reportSize, 3 * kFileBlockSize);
    ASSERT_LT(reportSize, 4 * kFileBlockSize);
    struct Limit {
        rlim_t bytes;
        std::int32_t code;
    };
    const Limit kLimits[] = {
        {0, kWriteFailedCode},
        {kFileBlockSize + 100, kWriteFailedCode},
        {3 * kFileBlockSize + 50, kCloseFailedCode},
        {reportSize - 1, kCloseFailedCode},
    };
    writeBytes("Results", kEarlierReport);
    for (const auto& c : kLimits) {
        SCOPED_TRACE(c.bytes);
        const std::int32_t code = reportInChild([&c] {
            // Without this the first write past the limit would kill the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.bytes, c.bytes};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(readBytes("Results"), kEarlierReport);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
    }
}

}  // namespace
}  // namespace sepflash
