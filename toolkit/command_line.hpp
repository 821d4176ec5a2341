#pragma once

// A command line read one argument at a time, as every program reads its own: an option is
// --name, --name=value or --name value; a short option named here may hold its value (-j8);
// -- ends the options, so that what follows is an operand whatever it starts with; - and
// anything that does not start with - is an operand. Each program keeps its own options and
// words; the reading is shared, and so are the options every program takes alike (-h, --help,
// --version, -q, --quiet) and what --help and --version print.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sepflash/sepflash.hpp>

namespace sepflash {

class CommandLine {
public:
    // attachedShort: the letters of the short options whose value may follow at once ("j").
    explicit CommandLine(std::span<const std::string_view> arguments,
                         std::string_view attachedShort = {})
        : arguments_(arguments), attachedShort_(attachedShort) {}

    struct Argument {
        bool operand = false;
        std::string_view name;                     // "--results", "-j"; for an operand, its text
        std::string_view text;                     // the argument as given
        std::optional<std::string_view> ownValue;  // after "=", or attached to a short option
    };

    // The next argument; false after the last.
    bool next(Argument& argument);

    // The value of the option just read: its own, or else the next argument. Nothing, with
    // error() "NAME needs a value", when there is none.
    std::optional<std::string_view> value(const Argument& option);
    // A value that names a file, and so may not be empty ("NAME needs a file name").
    std::optional<std::string_view> path(const Argument& option);

    // The first problem met, or empty.
    const std::string& error() const { return error_; }
    // Records a problem the program found, unless one came first.
    void fail(std::string problem) {
        if (error_.empty()) {
            error_ = std::move(problem);
        }
    }

private:
    std::span<const std::string_view> arguments_;
    std::string_view attachedShort_;
    std::size_t next_ = 0;
    bool optionsEnded_ = false;
    std::string error_;
};

// The options every program reads alike.
struct CommonOptions {
    bool help = false;     // -h, --help: the usage, and nothing after it is judged
    bool version = false;  // --version
    bool quiet = false;    // -q, --quiet: no warnings on standard error
};

enum class CommonOption : std::uint8_t {
    none,   // not one of them
    taken,  // one of them, set
    help,   // -h or --help: the rest of the line is not judged
};

// Takes the option if it is one of the common ones. None of them takes a value: given one, the
// line's error says so.
CommonOption takeCommonOption(CommandLine& line, const CommandLine::Argument& option,
                              CommonOptions& options);

// Takes --WORD for a figure of the library's table that is asked for with a word of its own
// (--tvp, --pb, ...), asking for it in wanted: whether the option was one. None takes a value.
bool takeFigureOption(CommandLine& line, const CommandLine::Argument& option, Wanted& wanted);

// -j N and --jobs N, which every program that runs on threads takes alike: N threads, from 1 to
// kMaxJobs. Absent, the program runs on jobsOrDefault(0), one a core.
inline bool isJobsOption(std::string_view name) {
    return name == "-j" || name == "--jobs";
}
// The number of jobs a value gives: digits alone, from 1 to kMaxJobs; nothing otherwise.
std::optional<unsigned> jobsFromText(std::string_view text);
// Why a value is no number of jobs: "-j needs a number of jobs from 1 to 1024, not '0'".
std::string jobsProblem(std::string_view name, std::string_view text);
// The value of the -j or --jobs just read, or nothing with the line's error: none given, or
// jobsProblem.
std::optional<unsigned> takeJobs(CommandLine& line, const CommandLine::Argument& option);

// A program's usage with "@figures" replaced by the usage lines of those options, in the
// table's order, each "  --tvp" with its text from column on: with named, the figure's column
// name first ("true_vapor_pressure: "), then the first words of its description, wrapped to the
// usage's width. So a new figure's option is in every usage without a word of it there.
std::string usageWithFigures(std::string_view usage, std::size_t column, bool named);

// What --help or --version asks the program to print ("sepflash-batch 1.6.0\n" for the
// version), or nothing: then the program runs.
std::optional<std::string> prologueText(const CommonOptions& options, std::string_view program,
                                        std::string_view usage);

// The status of every program whose --help, --version or --explain could not be written (a full
// disk, a reader gone away): nothing ran, as for a bad command line, and the text is lost.
inline constexpr int kAnswerLostStatus = 2;

// Writes the text of --help or --version and flushes it: 0, or kAnswerLostStatus with the
// failure on err ("sepflash-fit: Device full error in file standard output: No space left on
// device") when out cannot take it.
int writePrologue(std::ostream& out, std::ostream& err, std::string_view program,
                  std::string_view text);

// The line a program writes to standard error for a bad command line:
// "sepflash-batch: no cases (see --help)\n".
std::string usageProblemLine(std::string_view program, std::string_view problem);

}  // namespace sepflash
