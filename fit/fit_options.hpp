#pragma once

// The command line of sepflash-fit. Everything that can be judged without the case and the
// tests is judged here, before either is read: a bad option never waits for input nor touches a
// file.

#include <span>
#include <string>
#include <string_view>

#include <sepflash/sepflash.hpp>

#include "toolkit/command_line.hpp"

namespace sepflash {

struct FitOptions {
    std::string casePath;   // "-": standard input
    std::string testsPath;  // "-": standard input
    // --sg, and --mw-min, --mw-max, --sg-min and --sg-max as the answers read them.
    FitRequest request;
    std::string writeCasePath;  // empty: no tuned case file
    std::string csvPath;        // empty: no CSV file
    unsigned jobs = 0;          // trains at a time; 0: one per core
    CommonOptions common;       // -h, --version, -q
};

struct ParsedFitOptions {
    FitOptions options;
    std::string error;  // empty when the options are good; else one line naming the problem
};

// Reads the arguments after the program name: the options, then or among them CASE and TESTS.
// Each option takes its value as the next argument or after "=" (--mw-min=150, -j8). The bounds
// take values written as the case file's answers are, above 0, each minimum below its maximum;
// --sg-min and --sg-max only with --sg. CASE and TESTS may not both be standard input. --help
// stops the reading: the rest is not judged.
ParsedFitOptions parseFitOptions(std::span<const std::string_view> arguments);

// The text of --help, ending in a line end.
std::string_view fitUsage();

}  // namespace sepflash
