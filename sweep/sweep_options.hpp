#pragma once

// The command line of sepflash-sweep. Everything that can be judged without the case is judged
// here, before the case is read: a bad option never waits for input nor touches a file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sepflash {

inline constexpr std::int32_t kDefaultSweepPoints = 41;
// A sweep runs from one end of its range to the other, so it needs two points; one pressure
// alone is what sepflash itself computes.
inline constexpr std::int32_t kMinSweepPoints = 2;
inline constexpr std::int32_t kMaxSweepPoints = 100000;

struct SweepOptions {
    std::int32_t stage = 1;     // counted from 1, as the dialogue counts stages
    std::optional<float> from;  // psia; unset: from the case
    std::optional<float> to;    // psia; unset: from the case
    std::int32_t points = kDefaultSweepPoints;
    std::string casePath;  // empty: the case comes on standard input
    std::string csvPath;   // empty: no CSV file
    std::string svgPath;   // empty: no plot
    bool quiet = false;    // no warnings
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    SweepOptions options;
    std::string error;  // empty when the options are good; else one line naming the problem
};

// Reads the arguments after the program name. Each option takes its value as the next argument
// or after "=" (--points 50, --points=50); an option may be given once. --stage and --points
// take decimal integers; --from and --to take pressures written as the case file's answers are
// (so --from 500 is the very single-precision value of the answer 500), which must be above 0,
// with --from below --to when both are given. --help stops the reading: the rest is not judged.
ParsedOptions parseSweepOptions(std::span<const std::string_view> arguments);

// The text of --help, ending in a line end.
std::string_view sweepUsage();

}  // namespace sepflash
