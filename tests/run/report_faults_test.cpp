// Report-file faults met by the real program on the worked case: a "Results" that cannot be
// replaced, and a file-size limit that stops the writing part-way. Each must end in the
// "Device full" report with its code and exit status 1, with an earlier "Results" kept byte
// for byte and no temporary file left beside it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>
#include <string>
#include <string_view>

#include "tests/run/child_run.hpp"

namespace sepflash::endtoend {
namespace {

constexpr std::string_view kEarlierReport = "the report of an earlier run\r\n\x1A";
constexpr std::string_view kCannotCreate =
    "\r\n? Error: Device full error in file Results\r\n  Error Code 1003, Status  0008\r\n";
constexpr std::string_view kWriteFailed =
    "\r\n? Error: Device full error in file Results\r\n  Error Code 1008, Status  0008\r\n";
constexpr std::string_view kCloseFailed =
    "\r\n? Error: Device full error in file Results\r\n  Error Code 1000, Status  0008\r\n";

// Every answer has been read when the report step begins, so the console shows all the prompts
// and then the error report in place of the end-of-run line.
constexpr std::size_t kQuestions = 23;

using ReportFaults = EndToEnd;

struct Refusal {
    const char* what;
    mode_t directoryMode;
    mode_t earlierMode;  // 0: "Results" is a directory, with a file in it
    bool refused;        // false for the control, which an ordinary user may replace
};

TEST_F(ReportFaults, AnOrdinaryUserCannotReplaceAProtectedResults) {
    constexpr Refusal kRefusals[] = {
        {"Results is a directory", 0755, 0, true},
        {"Results is read-only", 0755, 0444, true},
        {"its directory is read-only", 0555, 0644, true},
        {"both are read-only", 0555, 0444, true},
        {"both are writable", 0755, 0644, false},
    };
    for (const auto& c : kRefusals) {
        SCOPED_TRACE(c.what);
        const fs::path directory = freshDirectory();
        const fs::path earlier = directory / "Results";
        if (c.earlierMode == 0) {
            fs::create_directory(earlier);
            writeBytes(earlier / "kept", kEarlierReport);
        } else {
            writeBytes(earlier, kEarlierReport);
            fs::permissions(earlier, static_cast<fs::perms>(c.earlierMode));
        }
        if (!giveToOrdinaryUser(directory) || !giveToOrdinaryUser(earlier)
            || (c.earlierMode == 0 && !giveToOrdinaryUser(earlier / "kept"))) {
            GTEST_SKIP() << "running as root without the right to give files to nobody";
        }
        fs::permissions(directory, static_cast<fs::perms>(c.directoryMode));

        const ChildOutcome run = runSepflash(
            {.directory = directory, .input = workedInput(), .prepare = actAsOrdinaryUser});
        fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add);
        if (!run.prepared) {
            GTEST_SKIP() << "running as root without the right to become nobody, or nobody "
                            "cannot reach the built program";
        }
        EXPECT_EQ(run.signal, 0);
        if (c.refused) {
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.output, workedPromptsUpTo(kQuestions) + std::string(kCannotCreate));
            if (c.earlierMode == 0) {
                EXPECT_EQ(entriesOf(earlier), std::set<std::string>{"kept"});
                EXPECT_EQ(readBytes(earlier / "kept"), kEarlierReport);
            } else {
                EXPECT_EQ(readBytes(earlier), kEarlierReport);
            }
        } else {
            EXPECT_EQ(run.exitStatus, 0);
            EXPECT_EQ(run.output, workedOutput());
            EXPECT_EQ(readBytes(earlier), workedResults());
        }
        EXPECT_EQ(entriesOf(directory), std::set<std::string>{"Results"});
    }
}

struct SizeLimit {
    rlim_t bytes;
    std::string_view report;  // empty: the report fits and the run ends normally
};

// The report goes out in 512-byte blocks, the last one with the end-of-file mark at closing.
TEST_F(ReportFaults, AFileSizeLimitEndsTheRunPartWayAndKeepsTheEarlierResults) {
    const rlim_t reportSize = workedResults().size();
    ASSERT_GT(reportSize, 3 * 512u);
    ASSERT_LT(reportSize, 4 * 512u);
    const SizeLimit kLimits[] = {
        {0, kWriteFailed},               // the first block
        {512, kWriteFailed},             // the second block, not a byte of it
        {2 * 512 + 100, kWriteFailed},   // the third block, part of it
        {3 * 512, kCloseFailed},         // the last block, not a byte of it
        {reportSize - 1, kCloseFailed},  // the end-of-file mark alone
        {reportSize, {}},                // exactly enough
    };
    // As a shell's ulimit leaves it (the signal would end the process), and as a caller that
    // ignores the signal leaves it (the write fails with EFBIG).
    for (const bool ignoreSignal : {false, true}) {
        for (const auto& c : kLimits) {
            SCOPED_TRACE(::testing::Message() << "limit " << c.bytes << " bytes, SIGXFSZ "
                                              << (ignoreSignal ? "ignored" : "as it was"));
            const fs::path directory = freshDirectory();
            writeBytes(directory / "Results", kEarlierReport);
            const ChildOutcome run = runSepflash(
                {.directory = directory, .input = workedInput(), .prepare = [&c, ignoreSignal] {
                     if (ignoreSignal) {
                         std::signal(SIGXFSZ, SIG_IGN);
                     }
                     const rlimit limit{c.bytes, c.bytes};
                     return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
                 }});
            ASSERT_TRUE(run.prepared);
            EXPECT_EQ(run.signal, 0);
            if (c.report.empty()) {
                EXPECT_EQ(run.exitStatus, 0);
                EXPECT_EQ(run.output, workedOutput());
                EXPECT_EQ(readBytes(directory / "Results"), workedResults());
            } else {
                EXPECT_EQ(run.exitStatus, 1);
                EXPECT_EQ(run.output, workedPromptsUpTo(kQuestions) + std::string(c.report));
                EXPECT_EQ(readBytes(directory / "Results"), kEarlierReport);
            }
            EXPECT_EQ(entriesOf(directory), std::set<std::string>{"Results"});
        }
    }
}

}  // namespace
}  // namespace sepflash::endtoend
