#pragma once

// The command line of sepflash-sweep. Everything that can be judged without the case is judged
// here, before the case is read: a bad option never waits for input nor touches a file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "toolkit/command_line.hpp"

namespace sepflash {

struct SweepOptions {
    // The swept stages in the order given, the first the outer of a grid. Without --optimize
    // there is always one, stage 1 when no --stage is given. With --optimize, the stages to
    // vary; none: every stage but the last.
    std::vector<StageSweep> stages;
    bool optimize = false;
    Objective objective = Objective::highestGravity;
    // --min and --max: psia, or deg F with --vary temperature; unset: from the case.
    std::optional<float> lowest;
    std::optional<float> highest;
    SweptQuantity vary = SweptQuantity::pressure;  // --vary
    // --units: the CSV's columns converted into that system beside the field ones; nullptr for
    // field, which converts nothing.
    const UnitSystem* units = nullptr;
    // --max-tvp, psia: the highest true vapour pressure of the stock tank oil allowed.
    std::optional<float> maxTrueVaporPressure;
    // --max-vl4, psia: the same limit on its vapour pressure at V/L = 4, for --optimize alone.
    std::optional<float> maxVaporPressureVl4;
    // --tvp, --vl4, --pb: the figure table's figures asked for with options of their own.
    Wanted figures;
    // --max-temperature, deg F: how far the last stage may be heated to meet the limit, and
    // where a temperature sweep ends by default; unset: kDefaultMaxTemperature.
    std::optional<float> maxTemperature;
    unsigned jobs = 0;     // points computed at a time; 0: one per core
    std::string casePath;  // empty: the case comes on standard input
    std::string csvPath;   // empty: no CSV file
    std::string svgPath;   // empty: no plot
    CommonOptions common;  // -h, --version, -q
};

// The library's requests the options make.
SweepRequest sweepRequestOf(const SweepOptions& options, bool trueVaporPressure);
OptimizeRequest optimizeRequestOf(const SweepOptions& options);

struct ParsedOptions {
    SweepOptions options;
    std::string error;  // empty when the options are good; else one line naming the problem
};

// Reads the arguments after the program name. Each option takes its value as the next argument
// or after "=" (--points 50, --points=50). --from, --to and --points belong to the --stage
// before them; with one --stage they may also come before it, as with none. Every other option,
// and each of those per stage, may be given once. --stage, --points and -j take decimal
// integers; --from, --to, --min, --max, --max-tvp, --max-vl4 and --max-temperature take values
// written as the case file's answers are (so --from 500 is the very single-precision value of
// the answer 500). Pressures must be above 0 and temperatures above absolute zero (--from, --to,
// --min and --max are temperatures with --vary temperature), each --from below its --to and
// --min below --max. --help stops the reading: the rest is not judged.
ParsedOptions parseSweepOptions(std::span<const std::string_view> arguments);

// The text of --help, ending in a line end.
std::string sweepUsage();

}  // namespace sepflash
