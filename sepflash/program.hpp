#pragma once

// sepflash as a function of its arguments and streams, so that a whole run can be made
// in-process:
//
//   sepflash [OPTIONS] [CASE]
//
// Without CASE the answers come from standard input, with it from that file; the console shows
// the same bytes either way.

#include <span>
#include <string_view>

#include "toolkit/console_run.hpp"

namespace sepflash {

// A bad option, a case file that cannot be read: one line on the error stream, no file touched.
inline constexpr int kExitUsage = 2;

// The console's ends: standard input, output and error for the program itself.
struct ProgramStreams {
    ConsoleIn& in;
    ConsoleOut& out;
    ConsoleOut& err;
    // The descriptors under in and out, where they are the process's own, so that a report
    // named after one of them can be refused; -1 where they are not descriptors.
    int inDescriptor = -1;
    int outDescriptor = -1;
    FileCalls& disk = systemFileCalls();  // for the report file
};

// Returns the exit status: that of the run (0 or 1), 0 after --help or --version, kExitUsage,
// or kAnswerLostStatus when --help, --version or --explain cannot be written.
int runProgram(std::span<const std::string_view> arguments, const ProgramStreams& streams);

// The text of --help, ending in a line end.
std::string_view programUsage();

}  // namespace sepflash
