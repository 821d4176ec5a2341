#include "sweep/sweep_options.hpp"

#include <charconv>
#include <set>

#include "console/answer_convert.hpp"
#include "core/fluid_case.hpp"
#include "sweep/text.hpp"

namespace sepflash {

namespace {

constexpr std::string_view kUsage =
    "usage: sepflash-sweep [options] [CASE | < case]\n"
    "\n"
    "Sweeps the pressure of one separator stage of a sepflash case and prints, for each\n"
    "pressure, the oil formation volume factor, stock tank oil gravity, gas-oil ratio,\n"
    "separator gas gravity and heating value and the stock tank oil moles, then the pressures\n"
    "of the highest oil gravity and of the lowest formation volume factor.\n"
    "\n"
    "The case is read in the answer format of sepflash, one answer per line.\n"
    "\n"
    "options:\n"
    "  --case FILE   read the case from FILE instead of standard input (or give it as CASE)\n"
    "  --stage N     the stage whose pressure is swept (default 1)\n"
    "  --from P      the first pressure, psia (default 0.25 times the stage's pressure,\n"
    "                kept above the next stage's pressure)\n"
    "  --to P        the last pressure, psia (default 4 times the stage's pressure)\n"
    "  --points K    the number of pressures, evenly spaced, 2 to 100000 (default 41)\n"
    "  --csv FILE    also write the table to FILE as CSV\n"
    "  --svg FILE    also write a plot to FILE as SVG\n"
    "  -q, --quiet   no warnings on standard error\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "\n"
    "exit status: 0 done, 1 a bad case or no point computed, 2 a bad option\n";

enum class OptionKind { casePath, stage, from, to, points, csvPath, svgPath, quiet, help, version };

struct OptionName {
    std::string_view name;
    OptionKind kind;
};

constexpr OptionName kOptionNames[] = {
    {"--case", OptionKind::casePath}, {"--stage", OptionKind::stage},
    {"--from", OptionKind::from},     {"--to", OptionKind::to},
    {"--points", OptionKind::points}, {"--csv", OptionKind::csvPath},
    {"--svg", OptionKind::svgPath},   {"-q", OptionKind::quiet},
    {"--quiet", OptionKind::quiet},   {"-h", OptionKind::help},
    {"--help", OptionKind::help},     {"--version", OptionKind::version},
};

// Options that take no value.
constexpr bool isFlag(OptionKind kind) {
    return kind == OptionKind::help || kind == OptionKind::version || kind == OptionKind::quiet;
}

std::string quoted(std::string_view text) {
    return concat("'", text, "'");
}

// A decimal integer, digits only after an optional sign.
std::optional<std::int32_t> toWholeNumber(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

class OptionReader {
public:
    explicit OptionReader(ParsedOptions& parsed) : parsed_(parsed) {}

    // Returns false once the reading must stop: an error, or --help.
    bool take(OptionKind kind, std::string_view name, std::string_view value) {
        if (!given_.insert(kind).second && !isFlag(kind)) {
            return fail(concat(name, " is given twice"));
        }
        SweepOptions& options = parsed_.options;
        switch (kind) {
            case OptionKind::help:
                options.help = true;
                return false;
            case OptionKind::version:
                options.version = true;
                return true;
            case OptionKind::quiet:
                options.quiet = true;
                return true;
            case OptionKind::casePath:
                return takePath(name, value, options.casePath);
            case OptionKind::csvPath:
                return takePath(name, value, options.csvPath);
            case OptionKind::svgPath:
                return takePath(name, value, options.svgPath);
            case OptionKind::stage:
                return takeInteger(name, value, 1, kMaxStages, "a stage number", options.stage);
            case OptionKind::points:
                return takeInteger(name, value, kMinSweepPoints, kMaxSweepPoints,
                                   "a number of points", options.points);
            case OptionKind::from:
                return takePressure(name, value, options.from, fromText_);
            case OptionKind::to:
                return takePressure(name, value, options.to, toText_);
        }
        return true;
    }

    bool fail(std::string message) {
        parsed_.error = std::move(message);
        return false;
    }

    // The checks between options, once all are read.
    void finish() {
        const SweepOptions& options = parsed_.options;
        if (options.from && options.to && !(*options.from < *options.to)) {
            fail(concat("--from ", fromText_, " is not below --to ", toText_,
                        ": the range is empty"));
        } else if (!options.csvPath.empty() && options.csvPath == options.svgPath) {
            fail(concat("--csv and --svg name the same file ", quoted(options.csvPath)));
        }
    }

private:
    bool takePath(std::string_view name, std::string_view value, std::string& target) {
        if (value.empty()) {
            return fail(concat(name, " needs a file name"));
        }
        target = value;
        return true;
    }

    bool takeInteger(std::string_view name, std::string_view value, std::int32_t lowest,
                     std::int32_t highest, std::string_view what, std::int32_t& target) {
        const std::optional<std::int32_t> number = toWholeNumber(value);
        if (!number) {
            return fail(concat(name, ": ", quoted(value), " is not ", what));
        }
        if (*number < lowest || *number > highest) {
            return fail(concat(name, " ", value, " is out of range ", std::to_string(lowest),
                               " to ", std::to_string(highest)));
        }
        target = *number;
        return true;
    }

    bool takePressure(std::string_view name, std::string_view value, std::optional<float>& target,
                      std::string& text) {
        const Read<float> pressure = toReal(value);
        if (value.empty() || !pressure) {
            return fail(concat(name, ": ", quoted(value), " is not a pressure"));
        }
        if (!(pressure.value > 0.0f)) {
            return fail(concat(name, " ", value, " is not a positive pressure"));
        }
        target = pressure.value;
        text = value;
        return true;
    }

    ParsedOptions& parsed_;
    std::set<OptionKind> given_;
    std::string fromText_;
    std::string toText_;
};

}  // namespace

ParsedOptions parseSweepOptions(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    OptionReader reader(parsed);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const OptionName* option = nullptr;
        for (const OptionName& candidate : kOptionNames) {
            if (candidate.name == name) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            if (argument.starts_with("-") && argument.size() > 1) {
                reader.fail(concat("unknown option ", quoted(name)));
                return parsed;
            }
            // A plain argument is the case file, as for sepflash itself.
            if (!parsed.options.casePath.empty()) {
                reader.fail("more than one case file");
                return parsed;
            }
            if (!reader.take(OptionKind::casePath, "--case", argument)) {
                return parsed;
            }
            continue;
        }
        std::string_view value;
        if (isFlag(option->kind)) {
            if (equals != std::string_view::npos) {
                reader.fail(concat(name, " takes no value"));
                return parsed;
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            reader.fail(concat(name, " needs a value"));
            return parsed;
        }
        if (!reader.take(option->kind, name, value)) {
            return parsed;
        }
    }
    reader.finish();
    return parsed;
}

std::string_view sweepUsage() {
    return kUsage;
}

}  // namespace sepflash
