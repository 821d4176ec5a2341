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

namespace sepflash {

inline constexpr std::int32_t kDefaultSweepPoints = 41;
// A sweep runs from one end of its range to the other, so it needs two points; one pressure
// alone is what sepflash itself computes.
inline constexpr std::int32_t kMinSweepPoints = 2;
inline constexpr std::int32_t kMaxSweepPoints = 100000;
// A sweep varies one stage and a grid two; so does --optimize when its stages are named.
inline constexpr std::size_t kMaxSweptStages = 2;
// About five seconds of trains on one core, and a plot of a few megabytes.
inline constexpr std::int64_t kMaxGridPoints = 1000000;
inline constexpr unsigned kMaxJobs = 1024;
// The hottest a heated stock tank or stabiliser is taken to run, deg F, unless told.
inline constexpr float kDefaultMaxTemperature = 200.0f;
// Absolute zero, deg F: no temperature of a stage lies at or below it.
inline constexpr float kAbsoluteZeroFahrenheit = -459.67f;

// What a swept stage moves.
enum class SweptQuantity {
    pressure,     // psia
    temperature,  // deg F
};

// One swept stage: --stage and the --from, --to and --points that follow it.
struct StageSweep {
    std::int32_t stage = 1;     // counted from 1, as the dialogue counts stages
    std::optional<float> from;  // psia, or deg F with --vary temperature; unset: from the case
    std::optional<float> to;    // psia, or deg F with --vary temperature; unset: from the case
    std::int32_t points = kDefaultSweepPoints;
};

enum class Objective {
    highestGravity,               // --objective api
    lowestFormationVolumeFactor,  // --objective fvf
};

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
    // --max-temperature, deg F: how far the last stage may be heated to meet --max-tvp, and
    // where a temperature sweep ends by default; unset: kDefaultMaxTemperature.
    std::optional<float> maxTemperature;
    unsigned jobs = 0;     // points computed at a time; 0: one per core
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
// or after "=" (--points 50, --points=50). --from, --to and --points belong to the --stage
// before them; with one --stage they may also come before it, as with none. Every other option,
// and each of those per stage, may be given once. --stage, --points and -j take decimal
// integers; --from, --to, --min, --max, --max-tvp and --max-temperature take values written as
// the case file's answers are (so --from 500 is the very single-precision value of the answer
// 500). Pressures must be above 0 and temperatures above absolute zero (--from, --to, --min and
// --max are temperatures with --vary temperature), each --from below its --to and --min below
// --max. --help stops the reading: the rest is not judged.
ParsedOptions parseSweepOptions(std::span<const std::string_view> arguments);

// The text of --help, ending in a line end.
std::string_view sweepUsage();

// "pressure" or "temperature", as the CSV's columns and the headings name it.
std::string_view quantityName(SweptQuantity quantity);
// "psia" or "deg F".
std::string_view quantityUnit(SweptQuantity quantity);

}  // namespace sepflash
