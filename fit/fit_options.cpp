/*
 * Turns the command-line arguments into a ParsedFitOptions without opening a file. parseFitOptions
 * takes the arguments one at a time, offers each first to the common options and then to
 * OptionReader, which writes into the same result object. A failed check stores its message there
 * and returns false, which ends the loop. The checks that compare options with one another come
 * last, once the loop has gone through the arguments without a failure or a request for help.
 */
#include "fit/fit_options.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "toolkit/answers.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

// The defaults quoted here are text alone: the parser leaves a bound that is not given as an empty
// optional, and the job count at 0.
constexpr std::string_view kUsage =
    "usage: sepflash-fit [OPTIONS] CASE TESTS\n"
    "\n"
    "Fits the heptanes-plus molecular weight of a sepflash case, and with --sg its specific\n"
    "gravity, to measured separator tests of the fluid: the values, on whole tenths of a\n"
    "lb/lb-mole and whole thousandths, whose figures have the least weighted sum of squared\n"
    "relative residuals. Prints each measured figure with the method's before and after the\n"
    "fit, the tuned values and the objective before and after.\n"
    "\n"
    "CASE is a case file in the answer format of sepflash, one answer per line. TESTS is CSV\n"
    "with a header and one row per test: stage_N_pressure and stage_N_temperature (psia,\n"
    "deg F, from stage 1 on), and any of the measured figures oil_formation_volume_factor,\n"
    "stock_tank_oil_gravity, gas_oil_ratio, separator_gas_gravity and stage_N_gas_oil_ratio\n"
    "(empty: not measured), each with an optional weight_NAME (default 1). Either may be -,\n"
    "standard input, but not both.\n"
    "\n"
    "options:\n"
    "  --sg              fit the specific gravity too\n"
    "  --mw-min W        the lowest molecular weight searched (default: half the case's)\n"
    "  --mw-max W        the highest (default: twice the case's)\n"
    "  --sg-min G        the lowest specific gravity searched, with --sg (default 0.6)\n"
    "  --sg-max G        the highest (default 1.2)\n"
    "  --write-case FILE write the case with the tuned values to FILE\n"
    "  --csv FILE        also write the table to FILE as CSV\n"
    "  -j N, --jobs N    run N trains at a time (default: one per core)\n"
    "  -q, --quiet       no warnings on standard error\n"
    "  -h, --help        show this text\n"
    "  --version         show the version\n"
    "\n"
    "exit status: 0 fitted, 1 a bad case or no train of the search computed, 2 a bad option\n"
    "or a malformed tests file\n";

std::string quoted(std::string_view text) {
    return joinText("'", text, "'");
}

// Keeps no separate record of what was given: a non-empty path, an optional with a value or a
// nonzero job count says so. The result is held by reference, so it must outlive the reader.
class OptionReader {
public:
    explicit OptionReader(ParsedFitOptions& parsed) : parsed_(parsed) {}

    // The first problem is kept and later ones are dropped. The constant false lets a caller
    // report and stop in one return statement.
    bool fail(std::string problem) {
        if (parsed_.error.empty()) {
            parsed_.error = std::move(problem);
        }
        return false;
    }

    // Operands are told apart by position: the first fills the case, the second the tests, and a
    // third is an error. Options may stand between them.
    bool operand(std::string_view text) {
        FitOptions& options = parsed_.options;
        if (options.casePath.empty()) {
            options.casePath = text;
        } else if (options.testsPath.empty()) {
            options.testsPath = text;
        } else {
            return fail(
                joinText("one case and one tests file, not a third operand ", quoted(text)));
        }
        if (text.empty()) {
            return fail(options.testsPath.empty() ? "the case needs a file name"
                                                  : "the tests need a file name");
        }
        return true;
    }

    // Returns false once the reading must stop.
    bool option(CommandLine& line, const CommandLine::Argument& argument) {
        FitOptions& options = parsed_.options;
        const std::string_view name = argument.name;
        if (name == "--sg") {
            if (argument.ownValue) {
                return fail("--sg takes no value");
            }
            // Needs no test for a repeat, since setting the flag twice changes nothing.
            options.request.fitSpecificGravity = true;
            return true;
        }
        struct Bound {
            std::string_view name;
            std::optional<float>* target;
        };
        for (const Bound& bound :
             {Bound{"--mw-min", &options.request.mwMin}, Bound{"--mw-max", &options.request.mwMax},
              Bound{"--sg-min", &options.request.sgMin},
              Bound{"--sg-max", &options.request.sgMax}}) {
            if (name == bound.name) {
                // The repeat is tested before the value is read, so a second --mw-min is reported
                // as a repeat even if its value is bad, and the first value stays.
                return once(name, bound.target->has_value())
                       && value(line, argument, *bound.target);
            }
        }
        if (name == "--write-case" || name == "--csv") {
            std::string& target = name == "--csv" ? options.csvPath : options.writeCasePath;
            if (!once(name, !target.empty())) {
                return false;
            }
            const std::optional<std::string_view> path = line.path(argument);
            if (!path) {
                return fail(line.error());
            }
            target = *path;
            return true;
        }
        if (isJobsOption(name)) {
            // Both spellings are reported as -j: "--jobs 4 -j 8" ends with "-j is given twice".
            if (!once("-j", options.jobs != 0)) {
                return false;
            }
            const std::optional<unsigned> jobs = takeJobs(line, argument);
            if (!jobs) {
                return fail(line.error());
            }
            options.jobs = *jobs;
            return true;
        }
        return fail(joinText("unknown option ", quoted(argument.text)));
    }

    // The checks between options, once all are read.
    void finish() {
        const FitOptions& options = parsed_.options;
        const FitRequest& request = options.request;
        if (options.common.version) {
            return;  // nothing runs: the operands may be missing
        }
        // One chain, so at most one problem is reported; missing operands come before any conflict
        // between bounds.
        if (options.casePath.empty() || options.testsPath.empty()) {
            fail(options.casePath.empty() ? "no case and no tests: give CASE and TESTS"
                                          : "no tests: give TESTS after CASE");
        } else if (options.casePath == "-" && options.testsPath == "-") {
            fail("the case and the tests cannot both come on standard input: name a file");
        } else if (!request.fitSpecificGravity && (request.sgMin || request.sgMax)) {
            // When both bounds are given without --sg, the message names --sg-min.
            fail(joinText(request.sgMin ? "--sg-min" : "--sg-max",
                          " bounds the specific gravity, which only --sg fits"));
        } else if (request.mwMin && request.mwMax && !(*request.mwMin < *request.mwMax)) {
            // Equal bounds are refused too: 200 and 200 leave no range. A single bound is not
            // compared with the other's default, which depends on a case that has not been read
            // yet.
            fail(joinText("--mw-min ", shortestText(*request.mwMin), " is not below --mw-max ",
                          shortestText(*request.mwMax)));
        } else if (request.sgMin && request.sgMax && !(*request.sgMin < *request.sgMax)) {
            fail(joinText("--sg-min ", shortestText(*request.sgMin), " is not below --sg-max ",
                          shortestText(*request.sgMax)));
        }
    }

private:
    // True when the option may still be taken. The name is the one to show in the message, not
    // necessarily the one typed.
    bool once(std::string_view name, bool given) {
        return !given || fail(joinText(name, " is given twice"));
    }

    // The target is written after the last check, so a refused value leaves it empty and finish
    // never compares a bad bound.
    bool value(CommandLine& line, const CommandLine::Argument& argument,
               std::optional<float>& target) {
        const std::optional<std::string_view> given = line.value(argument);
        if (!given) {
            return fail(line.error());
        }
        const std::optional<float> read = realAnswer(*given);
        // An empty value is refused whatever realAnswer makes of it.
        if (given->empty() || !read) {
            return fail(joinText(argument.name, ": ", quoted(*given), " is not a number"));
        }
        // Written as a negated comparison so that a NaN, which compares false with everything, is
        // refused along with 0 and -5.
        if (!(*read > 0.0f)) {
            return fail(joinText(argument.name, " ", *given, " is not above 0"));
        }
        target = *read;
        return true;
    }

    ParsedFitOptions& parsed_;
};

}  // namespace

ParsedFitOptions parseFitOptions(std::span<const std::string_view> arguments) {
    ParsedFitOptions parsed;
    OptionReader reader(parsed);
    CommandLine line(arguments, "j");
    for (CommandLine::Argument argument; line.next(argument);) {
        const CommonOption common = takeCommonOption(line, argument, parsed.options.common);
        if (!line.error().empty()) {
            reader.fail(line.error());
            return parsed;
        }
        // Leaves with no error and without finish, so --help works with no operands. A bad option
        // standing before it has already ended the loop, and is reported instead.
        if (common == CommonOption::help) {
            return parsed;
        }
        if (common == CommonOption::taken) {
            continue;
        }
        // False means that the reader has already stored its message, so the result goes back as
        // it is.
        if (!(argument.operand ? reader.operand(argument.text) : reader.option(line, argument))) {
            return parsed;
        }
    }
    reader.finish();
    return parsed;
}

std::string_view fitUsage() {
    return kUsage;
}

}  // namespace sepflash
