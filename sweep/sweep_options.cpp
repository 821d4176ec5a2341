/*
 * Turns the tool's command line into ParsedOptions, and those into the request for a sweep or for
 * an optimization. The parser offers each argument to the common options first, then to the figure
 * options, then to the table below, whose values OptionReader stores one at a time. The first
 * error is kept in the parsed options and ends the reading; the checks between options run only
 * once every argument has been read. Values that are pressures or temperatures depending on --vary
 * are held as text until then.
 */
#include "sweep/sweep_options.hpp"

#include <charconv>
#include <cmath>
#include <set>

#include "toolkit/answers.hpp"
#include "toolkit/command_line.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

// The @figures line is a marker, not text for the reader: sweepUsage passes the whole string
// through usageWithFigures before it is shown.
constexpr std::string_view kUsage =
    "usage: sepflash-sweep [options] [CASE | < case]\n"
    "       sepflash-sweep --optimize [options] [CASE | < case]\n"
    "\n"
    "Sweeps the pressure of one separator stage of a sepflash case, or of two stages over a\n"
    "grid, and prints for each point the oil formation volume factor, stock tank oil gravity,\n"
    "gas-oil ratio, separator gas gravity and heating value and the stock tank oil moles (for\n"
    "a grid, a matrix of the oil gravity), then the pressures of the highest oil gravity and of\n"
    "the lowest formation volume factor. With --optimize, finds the pressures of the stages\n"
    "that give the highest oil gravity or the lowest formation volume factor. With --vary\n"
    "temperature, the same for the stages' temperatures.\n"
    "\n"
    "The case is read in the answer format of sepflash, one answer per line.\n"
    "\n"
    "options of a sweep (--from, --to and --points belong to the --stage before them):\n"
    "  --stage N       the stage whose pressure is swept (default 1); twice for a grid\n"
    "  --from P        the first pressure, psia (default 0.25 times the stage's pressure,\n"
    "                  kept above the next stage's pressure)\n"
    "  --to P          the last pressure, psia (default 4 times the stage's pressure)\n"
    "  --points K      the number of pressures, evenly spaced, 2 to 100000 (default 41);\n"
    "                  a grid holds at most 1000000 points\n"
    "  --svg FILE      also write a plot to FILE as SVG (a contour map for a grid, each\n"
    "                  stage at the case and at the optimum for --optimize)\n"
    "  --vary Q        pressure: sweep (or search) the stages' pressures (default);\n"
    "                  temperature: their temperatures, deg F, in a sweep by default from\n"
    "                  the case's to --max-temperature\n"
    "  -j N, --jobs N  compute N points at a time (default: one per core)\n"
    "\n"
    "options of --optimize:\n"
    "  --optimize      search the pressures of every stage but the last, or of the one or\n"
    "                  two stages given with --stage, falling from stage to stage\n"
    "  --objective O   api: the highest stock tank oil gravity (default); fvf: the lowest oil\n"
    "                  formation volume factor\n"
    "  --min P         the lowest pressure a stage may take, psia (default: the standard\n"
    "                  pressure)\n"
    "  --max P         the highest, psia (default: the reservoir pressure)\n"
    "                  (with --vary temperature, --min and --max are deg F, by default the\n"
    "                  standard temperature and --max-temperature)\n"
    "  --max-tvp P     keep the stock tank oil's true vapour pressure at 100 deg F, by the\n"
    "                  method's K-values, at or below P psia, heating the last stage from\n"
    "                  its own temperature as far as --max-temperature if need be; in a\n"
    "                  sweep or grid, mark the points above P in the CSV and the plot\n"
    "                  (the method's estimate, not a laboratory Reid vapour pressure)\n"
    "  --max-vl4 P     the same for the stock tank oil's vapour pressure at V/L = 4, at\n"
    "                  100 deg F, as the expansion method measures it (--optimize alone)\n"
    "  --max-temperature T\n"
    "                  the hottest the last stage may be heated, deg F (default 200); with\n"
    "                  --vary temperature, where the range ends by default\n"
    "\n"
    "figures of every point (or of the optimum) in the CSV:\n"
    "@figures"
    "\n"
    "  --case FILE     read the case from FILE instead of standard input (or give it as CASE)\n"
    "  --csv FILE      also write the points (or the optimum) to FILE as CSV\n"
    "  --units U       field: the CSV in field units (default); metric: also each figure in\n"
    "                  metric units, in columns of its own after the field ones\n"
    "  -q, --quiet     no warnings on standard error\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "exit status: 0 done, 1 a bad case, no point computed or none within --max-tvp or\n"
    "--max-vl4, 2 a bad option\n";

// What an option means, apart from how it is spelled. Repeats are caught by kind, so "-j 2 --jobs
// 4" counts as one option given twice.
enum class OptionKind {
    casePath,
    stage,
    from,
    to,
    points,
    csvPath,
    svgPath,
    jobs,
    optimize,
    objective,
    lowest,
    highest,
    vary,
    units,
    maxTrueVaporPressure,
    maxVaporPressureVl4,
    maxTemperature,
};

struct OptionName {
    std::string_view name;
    OptionKind kind;
};

// The spellings, matched whole and exactly. A new option needs a kind, an entry here and a case in
// OptionReader::take; one without a value must also be named in isFlag, or the parser asks the
// command line for its value.
constexpr OptionName kOptionNames[] = {
    {"--case", OptionKind::casePath},
    {"--stage", OptionKind::stage},
    {"--from", OptionKind::from},
    {"--to", OptionKind::to},
    {"--points", OptionKind::points},
    {"--csv", OptionKind::csvPath},
    {"--svg", OptionKind::svgPath},
    {"-j", OptionKind::jobs},
    {"--jobs", OptionKind::jobs},
    {"--optimize", OptionKind::optimize},
    {"--objective", OptionKind::objective},
    {"--min", OptionKind::lowest},
    {"--max", OptionKind::highest},
    {"--vary", OptionKind::vary},
    {"--units", OptionKind::units},
    {"--max-tvp", OptionKind::maxTrueVaporPressure},
    {"--max-vl4", OptionKind::maxVaporPressureVl4},
    {"--max-temperature", OptionKind::maxTemperature},
};

// Options that take no value.
constexpr bool isFlag(OptionKind kind) {
    return kind == OptionKind::optimize;
}

// The options that belong to the --stage before them.
constexpr bool isRangeOption(OptionKind kind) {
    return kind == OptionKind::from || kind == OptionKind::to || kind == OptionKind::points;
}

std::string quoted(std::string_view text) {
    return joinText("'", text, "'");
}

// A decimal integer, digits only after an optional sign.
template <class Integer>
std::optional<Integer> toWholeNumber(std::string_view text) {
    // from_chars skips no blanks and takes no plus sign, so " 3" and "+3" are both refused.
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A stop before the end means trailing characters, as in "12x"; the error code also covers a
    // number too large for the type, such as 3000000000 for 32 bits.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// What was written for a range option of one stage, for the messages.
struct StageTexts {
    // Kept for each stage, not for the whole command line, so that each of a grid's two stages may
    // have its own --from, --to and --points.
    std::set<OptionKind> given;
    std::string from;
    std::string to;
    std::string firstName;  // the first range option given, as written
};

// The word of the first figure asked for with one of its own, or nothing.
std::string_view firstFigureOption(const Wanted& figures) {
    // The order is that of caseFigures, not that of the command line: with several figures asked
    // for, the message names the one that stands first in the table.
    for (const CaseFigure& figure : caseFigures()) {
        if (!figure.option.empty() && figure.ask >= 0 && figure.heldFor(figures)) {
            return figure.option;
        }
    }
    return {};
}

// Stores the values in the ParsedOptions it refers to, which must outlive it. While options are
// read, options.stages and texts_ have the same length, at least 1, and entry i of both is about
// the same stage; the last entry is the one that range options go to. Call take for each option in
// the order written, then finish once, and only if no take returned false.
class OptionReader {
public:
    explicit OptionReader(ParsedOptions& parsed) : parsed_(parsed) {
        // One entry is there from the start, so that --from, --to and --points have somewhere to
        // go when no --stage is given, or before it is.
        parsed_.options.stages.resize(1);
        texts_.resize(1);
    }

    // Returns false once the reading must stop: an error, or --help.
    bool take(OptionKind kind, std::string_view name, std::string_view value) {
        // Goes ahead of the check for repeats, since --stage may rightly come twice; takeStage
        // counts them itself.
        if (kind == OptionKind::stage) {
            return takeStage(name, value);
        }
        if (isRangeOption(kind)) {
            StageTexts& texts = texts_.back();
            // insert reports false when the kind is already in this stage's set. "--stage 1 --from
            // 100 --stage 2 --from 50" passes, as the second --stage opened a new set.
            if (!texts.given.insert(kind).second) {
                return fail(joinText(name, " is given twice", forStage()));
            }
            if (texts.firstName.empty()) {
                texts.firstName = name;
            }
            // Not an error yet: "--from 100 --stage 2" is good for one stage. Only a second
            // --stage makes it unclear whose range this was, and takeStage then names this option.
            if (stagesGiven_ == 0 && beforeFirstStage_.empty()) {
                beforeFirstStage_ = name;
            }
        } else if (!given_.insert(kind).second && !isFlag(kind)) {
            // The insertion happens for flags too, though a repeated flag is let pass, since
            // setting it again changes nothing. A plain case argument arrives here as casePath, so
            // "a.txt --case b.txt" is caught as a repeat.
            return fail(joinText(name, " is given twice"));
        }
        SweepOptions& options = parsed_.options;
        // Refers into the vector, which is sound because nothing in the switch adds a stage;
        // takeStage, which does, has returned before this point.
        StageSweep& stage = options.stages.back();
        switch (kind) {
            case OptionKind::optimize:
                options.optimize = true;
                return true;
            case OptionKind::casePath:
                return takePath(name, value, options.casePath);
            case OptionKind::csvPath:
                return takePath(name, value, options.csvPath);
            case OptionKind::svgPath:
                return takePath(name, value, options.svgPath);
            case OptionKind::stage:
                return true;  // taken above
            case OptionKind::points:
                return takeInteger(name, value, kMinSweepPoints, kMaxSweepPoints,
                                   "a number of points", stage.points);
            case OptionKind::jobs:
                return takeJobs(name, value, options.jobs);
            // Pressures or temperatures, as --vary, which may come later, says: judged at the end.
            case OptionKind::from:
                return takeLater(name, value, stage.from, texts_.back().from);
            case OptionKind::to:
                return takeLater(name, value, stage.to, texts_.back().to);
            case OptionKind::lowest:
                return takeLater(name, value, options.lowest, lowestText_);
            case OptionKind::highest:
                return takeLater(name, value, options.highest, highestText_);
            case OptionKind::objective:
                return takeObjective(name, value);
            case OptionKind::vary:
                return takeChoice(name, value, "pressure", "temperature", SweptQuantity::pressure,
                                  SweptQuantity::temperature, options.vary);
            case OptionKind::units:
                return takeUnits(name, value, options.units);
            case OptionKind::maxTrueVaporPressure:
                // A limit on vapour pressure is a pressure whatever --vary says, so it can be
                // judged at once; likewise --max-temperature is always a temperature.
                return judge(name, value, SweptQuantity::pressure, options.maxTrueVaporPressure);
            case OptionKind::maxVaporPressureVl4:
                return judge(name, value, SweptQuantity::pressure, options.maxVaporPressureVl4);
            case OptionKind::maxTemperature:
                return judge(name, value, SweptQuantity::temperature, options.maxTemperature);
        }
        return true;
    }

    // Returns false so that a caller can record the message and stop in one statement. A second
    // call would replace the first message, which is why each caller leaves right after it.
    bool fail(std::string message) {
        parsed_.error = std::move(message);
        return false;
    }

    // The checks between options, once all are read.
    void finish() {
        SweepOptions& options = parsed_.options;
        // The kept texts are judged first, because the comparisons further down need the real
        // numbers and takeLater has left only a 0 in their place.
        for (std::size_t i = 0; i < options.stages.size(); ++i) {
            for (const auto& [text, target] : {std::pair{&texts_[i].from, &options.stages[i].from},
                                               std::pair{&texts_[i].to, &options.stages[i].to}}) {
                // An option not given has no value and is skipped. The address of the text tells
                // --from from --to, so that the message can name the right one.
                if (target->has_value()
                    && !judge(text == &texts_[i].from ? "--from" : "--to", *text, options.vary,
                              *target)) {
                    return;
                }
            }
        }
        // With --vary temperature "--min -40" passes here; with pressures it is refused as not
        // positive.
        if ((options.lowest && !judge("--min", lowestText_, options.vary, options.lowest))
            || (options.highest && !judge("--max", highestText_, options.vary, options.highest))) {
            return;
        }
        for (std::size_t i = 0; i < options.stages.size(); ++i) {
            const StageSweep& stage = options.stages[i];
            // Equal ends are refused as well: "--from 500 --to 500" leaves no range. With only one
            // end given there is nothing to compare, as the other end's default depends on the
            // case, which is not read here.
            if (stage.from && stage.to && !(*stage.from < *stage.to)) {
                fail(joinText("--from ", texts_[i].from, " is not below --to ", texts_[i].to,
                              forStage(i), ": the range is empty"));
                return;
            }
        }
        // Whether --csv and --svg are the same file is for the file system to say, which the tool
        // asks once the options are read: "p" and "./p" are one file, /dev/null takes both.
        if (options.units != nullptr && options.csvPath.empty()) {
            // From here on the chain reports one problem at most, the first that applies. units is
            // null for field units, so "--units field" without --csv is accepted.
            fail(joinText("--units ", options.units->name, " adds columns to the CSV: give --csv"));
        } else if (const std::string_view figure = firstFigureOption(options.figures);
                   !figure.empty() && options.csvPath.empty()) {
            fail(joinText("--", figure, " adds a column to the CSV: give --csv"));
        } else if (options.maxTrueVaporPressure && options.maxVaporPressureVl4) {
            // optimizeRequestOf puts either limit into the same field of the request, so it relies
            // on this check that only one is set.
            fail(
                "--max-tvp and --max-vl4 each heat the last stage to meet their limit: give one "
                "of them");
        } else if (options.maxTemperature && !options.maxTrueVaporPressure
                   && !options.maxVaporPressureVl4 && options.vary != SweptQuantity::temperature) {
            // The message mentions --max-vl4 only under --optimize, since that option is refused
            // without it.
            fail(joinText("--max-temperature bounds the heating of --max-tvp",
                          options.optimize ? " or --max-vl4" : "",
                          " or the range of --vary temperature: give one of them"));
        } else if (options.optimize && (options.maxTrueVaporPressure || options.maxVaporPressureVl4)
                   && options.vary == SweptQuantity::temperature) {
            // Just one of the two limits can be set here, because the branch for both comes
            // earlier. A sweep of temperatures without --optimize may still have --max-tvp.
            fail(joinText(options.maxTrueVaporPressure ? "--max-tvp" : "--max-vl4",
                          " heats the last stage of a search of pressures: it is not an option "
                          "of --optimize with --vary temperature"));
        } else if (options.optimize) {
            finishOptimize();
        } else if (const std::string_view name = optimizeOnly(); !name.empty()) {
            // Reached only without --optimize, so any option found by optimizeOnly is out of
            // place.
            fail(joinText(name, " is an option of --optimize"));
        } else if (options.stages.size() == 2) {
            // Multiplied in 64 bits, since two ranges of 100000 points make 10000000000, beyond 32
            // bits. For example 2000 x 1000 is 2000000 points and is refused, while 1000 x 1000
            // just fits.
            const std::int64_t points =
                std::int64_t{options.stages[0].points} * std::int64_t{options.stages[1].points};
            if (points > kMaxGridPoints) {
                fail(joinText("a grid of ", std::to_string(options.stages[0].points), " x ",
                              std::to_string(options.stages[1].points), " points is above the ",
                              std::to_string(kMaxGridPoints), " points a grid may hold"));
            }
        }
    }

private:
    // With two stages the messages say which one they are about.
    std::string forStage(std::size_t i) const {
        // With a single stage the suffix is empty, since the message can be about no other.
        if (parsed_.options.stages.size() < 2) {
            return "";
        }
        return joinText(" for stage ", std::to_string(parsed_.options.stages[i].stage));
    }
    std::string forStage() const { return forStage(parsed_.options.stages.size() - 1); }

    bool takeStage(std::string_view name, std::string_view value) {
        std::int32_t number = 0;
        // Checks only against the largest number a stage can have; whether the case has that stage
        // cannot be known before it is read.
        if (!takeInteger(name, value, 1, kMaxStages, "a stage number", number)) {
            return false;
        }
        std::vector<StageSweep>& stages = parsed_.options.stages;
        if (stagesGiven_ == 0) {
            // One --stage: the range options may come before it or after it, as with none.
            stages[0].stage = number;
        } else if (stagesGiven_ == 1) {
            if (!beforeFirstStage_.empty()) {
                return fail(joinText(beforeFirstStage_,
                                     " comes before the first --stage: with two stages, each "
                                     "--from, --to and --points follows the --stage it is for"));
            }
            // The first stage's number is final by now, so this comparison is enough to keep the
            // two ranges on different stages.
            if (number == stages[0].stage) {
                return fail(joinText("--stage ", value,
                                     " is given twice: a grid sweeps two different stages"));
            }
            StageSweep second;
            second.stage = number;
            // Both vectors grow together, and the new last entries receive the range options that
            // follow.
            stages.push_back(second);
            texts_.emplace_back();
        } else {
            return fail("--stage is given three times: a sweep varies one stage, a grid two");
        }
        // Counted apart from the length of options.stages, which is 1 both with no --stage and
        // with one; finishOptimize needs to tell these apart.
        ++stagesGiven_;
        return true;
    }

    void finishOptimize() {
        SweepOptions& options = parsed_.options;
        // Any range option is refused, under whichever stage it was written, and the message uses
        // the first one given for that stage.
        for (const StageTexts& texts : texts_) {
            if (!texts.firstName.empty()) {
                fail(joinText(texts.firstName,
                              " is an option of a sweep: --optimize searches between --min and "
                              "--max"));
                return;
            }
        }
        // Checked only when both bounds are given. Equal bounds are refused, as in a sweep's
        // range.
        if (options.lowest && options.highest && !(*options.lowest < *options.highest)) {
            fail(joinText("--min ", lowestText_, " is not below --max ", highestText_,
                          ": there is no ", quantityName(options.vary), " to search"));
            return;
        }
        // Drops the entry made by the constructor, so that an empty list says no stage was chosen
        // and a search is not narrowed to a stage nobody named. From here texts_ no longer matches
        // options.stages, so this must stay the last step.
        if (stagesGiven_ == 0) {
            options.stages.clear();
        }
    }

    // The first option of --optimize given without it.
    std::string_view optimizeOnly() const {
        // "First" is by the order of this list, not of the command line. given_ is asked rather
        // than the options themselves, since the objective has a value even when --objective was
        // not written.
        for (const auto& [kind, name] :
             {std::pair{OptionKind::objective, std::string_view("--objective")},
              std::pair{OptionKind::lowest, std::string_view("--min")},
              std::pair{OptionKind::highest, std::string_view("--max")},
              std::pair{OptionKind::maxVaporPressureVl4, std::string_view("--max-vl4")}}) {
            if (given_.contains(kind)) {
                return name;
            }
        }
        return {};
    }

    bool takePath(std::string_view name, std::string_view value, std::string& target) {
        // An empty path stands for "not given" in the checks of finish and of the parser, so an
        // empty name must not be stored as if it were a file.
        if (value.empty()) {
            return fail(joinText(name, " needs a file name"));
        }
        target = value;
        return true;
    }

    template <class Integer>
    bool takeInteger(std::string_view name, std::string_view value, Integer lowest, Integer highest,
                     std::string_view what, Integer& target) {
        // The two messages part text that is no integer from an integer outside the limits:
        // "--points 1.5" is not a number of points, "--points 1" is out of range. The target is
        // written only when both checks pass, and both limits are allowed values.
        const std::optional<Integer> number = toWholeNumber<Integer>(value);
        if (!number) {
            return fail(joinText(name, ": ", quoted(value), " is not ", what));
        }
        if (*number < lowest || *number > highest) {
            return fail(joinText(name, " ", value, " is out of range ", std::to_string(lowest),
                                 " to ", std::to_string(highest)));
        }
        target = *number;
        return true;
    }

    // As every program reads -j.
    bool takeJobs(std::string_view name, std::string_view value, unsigned& target) {
        // The shared reader decides what counts as a number of jobs, and jobsProblem words the
        // refusal, so that nothing about -j is settled here.
        const std::optional<unsigned> jobs = jobsFromText(value);
        if (!jobs) {
            return fail(jobsProblem(name, value));
        }
        target = *jobs;
        return true;
    }

    // Keeps the text, to be judged once --vary is known.
    static bool takeLater(std::string_view /*name*/, std::string_view value,
                          std::optional<float>& target, std::string& text) {
        // The 0 only marks the option as given; finish looks for a value, judges the text and puts
        // the real number in its place. Until then the number must not be used.
        target = 0.0f;
        text = value;
        return true;
    }

    // A pressure must be above 0; a temperature above absolute zero.
    bool judge(std::string_view name, std::string_view value, SweptQuantity quantity,
               std::optional<float>& target) {
        // Used both while reading and from finish. The target changes only on success, so after a
        // refusal from finish it may still hold takeLater's 0.
        const std::optional<float> read = realAnswer(value);
        const std::string_view what = quantityName(quantity);
        if (value.empty() || !read) {
            return fail(joinText(name, ": ", quoted(value), " is not a ", what));
        }
        // Written as "not above 0" rather than "0 or below" so that a NaN, which compares false
        // with everything, is refused too.
        if (quantity == SweptQuantity::pressure && !(*read > 0.0f)) {
            return fail(joinText(name, " ", value, " is not a positive pressure"));
        }
        // The limit itself is refused, and so are NaN and infinity; -40 is a good temperature
        // though no good pressure.
        if (quantity == SweptQuantity::temperature
            && !(*read > kAbsoluteZeroFahrenheit && std::isfinite(*read))) {
            return fail(joinText(name, " ", value,
                                 " is not a temperature above absolute zero, -459.67 deg F"));
        }
        target = *read;
        return true;
    }

    // The words must match exactly, with no abbreviations and no other case. On any other word the
    // target keeps its value.
    template <class Choice>
    bool takeChoice(std::string_view name, std::string_view value, std::string_view first,
                    std::string_view second, Choice firstChoice, Choice secondChoice,
                    Choice& target) {
        if (value == first) {
            target = firstChoice;
        } else if (value == second) {
            target = secondChoice;
        } else {
            return fail(
                joinText(name, ": ", quoted(value), " is neither ", first, " nor ", second));
        }
        return true;
    }

    bool takeUnits(std::string_view name, std::string_view value, const UnitSystem*& target) {
        const UnitSystem* units = findUnitSystem(value);
        if (units == nullptr) {
            const std::span<const UnitSystem> all = unitSystems();
            std::string names;
            // Joins the names with commas and puts "nor" before the last: two names read "field
            // nor metric", three would read "a, b nor c". A unit system added to the table thus
            // appears in the message by itself.
            for (std::size_t i = 0; i < all.size(); ++i) {
                names += joinText(i == 0 ? "" : i + 1 == all.size() ? " nor " : ", ", all[i].name);
            }
            return fail(joinText(name, ": ", quoted(value), " is neither ", names));
        }
        // Field units are the CSV's own columns and add none, so they are stored as null, the same
        // as no --units at all.
        target = units->name == "field" ? nullptr : units;
        return true;
    }

    bool takeObjective(std::string_view name, std::string_view value) {
        if (value == "api") {
            parsed_.options.objective = Objective::highestGravity;
        } else if (value == "fvf") {
            parsed_.options.objective = Objective::lowestFormationVolumeFactor;
        } else {
            return fail(joinText(name, ": ", quoted(value), " is neither api nor fvf"));
        }
        return true;
    }

    ParsedOptions& parsed_;
    // The kinds given once for the whole command line; --stage and the range options are not
    // recorded here.
    std::set<OptionKind> given_;
    // What was written for each entry of options.stages, at the same index.
    std::vector<StageTexts> texts_;
    // How many --stage options were accepted, 0 to 2.
    std::int32_t stagesGiven_ = 0;
    std::string beforeFirstStage_;  // the first range option given before any --stage
    // This text and the next are kept as written, both to be judged after --vary is known and to
    // be quoted in messages.
    std::string lowestText_;
    std::string highestText_;
};

}  // namespace

// Returns the options read so far with the error set when something is wrong, so a caller must
// look at the error before using them.
ParsedOptions parseSweepOptions(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    OptionReader reader(parsed);
    CommandLine line(arguments, "j");
    for (CommandLine::Argument argument; line.next(argument);) {
        const CommonOption common = takeCommonOption(line, argument, parsed.options.common);
        // The helper reports trouble through the command line's error, not its result, so the
        // error has to be looked at before the result is.
        if (!line.error().empty()) {
            reader.fail(line.error());
            return parsed;
        }
        // Ends the reading without finish, so a request for help is not answered with a complaint
        // about options that do not fit together. An error earlier on the line has already
        // returned.
        if (common == CommonOption::help) {
            return parsed;
        }
        if (common == CommonOption::taken) {
            continue;
        }
        if (takeFigureOption(line, argument, parsed.options.figures)) {
            if (!line.error().empty()) {
                reader.fail(line.error());
                return parsed;
            }
            continue;
        }
        const OptionName* option = nullptr;
        for (const OptionName& candidate : kOptionNames) {
            // A plain argument is kept from matching, so only a true option can select an entry.
            if (!argument.operand && candidate.name == argument.name) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            if (!argument.operand) {
                reader.fail(joinText("unknown option ", quoted(argument.name)));
                return parsed;
            }
            // A plain argument is the case file, as for sepflash itself.
            if (!parsed.options.casePath.empty()) {
                // Covers both a second plain argument and one that follows --case.
                reader.fail("more than one case file");
                return parsed;
            }
            // Passed on as --case, so that the empty name and a later --case are refused by the
            // same checks.
            if (!reader.take(OptionKind::casePath, "--case", argument.text)) {
                return parsed;
            }
            continue;
        }
        // Stays empty for a flag, for which take does not look at it.
        std::string_view value;
        if (isFlag(option->kind)) {
            if (argument.ownValue) {
                reader.fail(joinText(argument.name, " takes no value"));
                return parsed;
            }
        } else if (const std::optional<std::string_view> given = line.value(argument)) {
            value = *given;
        } else {
            reader.fail(line.error());
            return parsed;
        }
        if (!reader.take(option->kind, argument.name, value)) {
            return parsed;
        }
    }
    // Reached only when every argument was taken without an error.
    reader.finish();
    return parsed;
}

std::string sweepUsage() {
    return usageWithFigures(kUsage, 18, true);
}

// Of the figures, the request asks only for the true vapour pressure, and the caller decides that
// through the second argument; neither options.figures nor the --max-tvp limit is copied into it.
// The stages go over whole, with their ranges.
SweepRequest sweepRequestOf(const SweepOptions& options, bool trueVaporPressure) {
    SweepRequest request;
    request.vary = options.vary;
    request.stages = options.stages;
    request.maxTemperature = options.maxTemperature;
    request.figures.ask("tvp", trueVaporPressure);
    request.words = kToolWords;
    return request;
}

OptimizeRequest optimizeRequestOf(const SweepOptions& options) {
    OptimizeRequest request;
    request.words = kToolWords;
    request.objective = options.objective;
    request.vary = options.vary;
    // Only the stage numbers pass over. The list stays empty when no --stage was given, as
    // finishOptimize left it.
    for (const StageSweep& stage : options.stages) {
        request.stages.push_back(stage.stage);
    }
    request.lowest = options.lowest;
    request.highest = options.highest;
    request.maxTrueVaporPressure = options.maxTrueVaporPressure;
    // Both limits share one field, and the kind says which vapour pressure it bounds. Overwriting
    // loses nothing, because finish refuses the two together.
    if (options.maxVaporPressureVl4) {
        request.maxTrueVaporPressure = options.maxVaporPressureVl4;
        request.vaporPressureKind = VaporPressureKind::vl4;
    }
    request.maxTemperature = options.maxTemperature;
    return request;
}

}  // namespace sepflash
