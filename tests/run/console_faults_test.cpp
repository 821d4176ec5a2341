// A console that cannot be written to, met by the real program on the worked case: standard
// output closed, full, or a pipe whose reader has gone. The run must go on unnoticed to its
// normal end, or to its error report if the report file fails, without dying of a signal.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <set>
#include <string>

#include "tests/run/child_run.hpp"

namespace sepflash::endtoend {
namespace {

struct BrokenConsole {
    const char* what;
    Console console;
};

constexpr BrokenConsole kBrokenConsoles[] = {
    {"standard output closed", Console::closed},
    {"standard output full", Console::full},
    {"a pipe whose reader left before the run", Console::readerGone},
    {"a pipe whose reader leaves after three lines", Console::readerLeaves},
};

using ConsoleFaults = EndToEnd;

TEST_F(ConsoleFaults, TheRunGoesOnAndWritesTheWholeReport) {
    for (const auto& c : kBrokenConsoles) {
        SCOPED_TRACE(c.what);
        const fs::path directory = freshDirectory();
        writeBytes(directory / "Results", "the report of an earlier run\r\n\x1A");
        const ChildOutcome run =
            runSepflash({.directory = directory, .input = workedInput(), .console = c.console});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 0);
        // With descriptor 1 closed the report file is the first file opened, so it is the one
        // that gets descriptor 1: no console output may end up in it.
        EXPECT_EQ(readBytes(directory / "Results"), workedResults());
        EXPECT_EQ(entriesOf(directory), std::set<std::string>{"Results"});
        if (c.console == Console::readerLeaves) {
            EXPECT_EQ(run.output, workedPromptsUpTo(kLinesBeforeReaderLeaves));
        }
    }
}

TEST_F(ConsoleFaults, AReportFaultStillEndsTheRunWithItsExitStatus) {
    constexpr std::string_view kEarlierReport = "the report of an earlier run\r\n\x1A";
    for (const auto& c : kBrokenConsoles) {
        SCOPED_TRACE(c.what);
        const fs::path directory = freshDirectory();
        writeBytes(directory / "Results", kEarlierReport);
        // The second block cannot be written: the report file is open when the run fails.
        const ChildOutcome run = runSepflash(
            {.directory = directory, .input = workedInput(), .console = c.console, .prepare = [] {
                 std::signal(SIGXFSZ, SIG_IGN);
                 const rlimit limit{600, 600};
                 return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
             }});
        ASSERT_TRUE(run.prepared);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(readBytes(directory / "Results"), kEarlierReport);
        EXPECT_EQ(entriesOf(directory), std::set<std::string>{"Results"});
    }
}

}  // namespace
}  // namespace sepflash::endtoend
