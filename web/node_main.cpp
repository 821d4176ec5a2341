// sepflash-node.js: the console program compiled to WebAssembly and run by Node on the real file
// system, so that the engine the page runs can be held to the native program's bytes: the same
// console run, prompts on standard output, the answers from CASE or standard input, the report
// in "Results".
//
//   node --no-experimental-fetch sepflash-node.js [OPTIONS] [CASE]

#include <unistd.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/claims.hpp"
#include "toolkit/command_line.hpp"
#include "toolkit/console_run.hpp"
#include "toolkit/descriptors.hpp"
#include "toolkit/files.hpp"

namespace {

using namespace sepflash;

// Returned for each refusal made before runCase starts: a bad option, an unreadable case file or a
// rejected claim.
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: sepflash-node.js [OPTIONS] [CASE]\n"
    "Gas-oil separator flash calculation, the engine of the page under Node. Asks for the case\n"
    "on the console, or reads the answers from the file CASE, and writes the report file\n"
    "Results, as sepflash does.\n"
    "\n"
    "  --results PATH   write the report to PATH instead of Results\n"
    "  --summary        the figures on standard error after the run: the five answers\n"
    "                   and each stage's\n"
    "  -q, --quiet      no warnings or notes on standard error\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"
    "\n"
    "Exit status: 0 when the report was written, 1 after an error report, 2 for a bad\n"
    "option or a case file that cannot be read.\n";

// What parse makes of the command line. The other fields count only while error is empty, so main
// tests error first.
struct Options {
    std::string casePath;  // empty or "-": standard input
    RunOptions run;
    CommonOptions common;
    std::string error;
};

// Reads the arguments in order and stops at the first problem. Nothing is printed or opened here;
// main acts on the result.
Options parse(std::span<const std::string_view> arguments) {
    Options options;
    CommandLine line(arguments);
    // The error is tested before next(), so no argument is taken after a problem and the first one
    // is the one reported.
    for (CommandLine::Argument argument; options.error.empty() && line.next(argument);) {
        if (argument.operand) {
            if (!options.casePath.empty()) {
                options.error = "more than one case file";
                return options;
            }
            // A "-" is stored like a name, so a second operand after it is refused too.
            options.casePath = std::string(argument.text);
        } else if (const CommonOption common = takeCommonOption(line, argument, options.common);
                   common != CommonOption::none) {
            // runCase receives only options.run, so the shared quiet flag has to be copied into
            // it.
            options.run.quiet = options.common.quiet;
            if (common == CommonOption::help) {
                // Arguments after the help option are not looked at: "--help --bogus" does not
                // report --bogus, while "--bogus --help" has already ended the loop with an error.
                break;
            }
        } else if (argument.name == "--summary" && !argument.ownValue) {
            options.run.summary = true;
        } else if (argument.name == "--results") {
            // Without a path the preset resultsPath stays as it is, and a problem recorded by line
            // is fetched after the loop.
            if (const std::optional<std::string_view> path = line.path(argument)) {
                options.run.resultsPath = std::string(*path);
            }
        } else {
            options.error = "unknown option '" + std::string(argument.text) + "'";
        }
    }
    if (options.error.empty()) {
        options.error = line.error();
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before any file is opened: open gives out the lowest free number, so a closed
    // standard descriptor could otherwise become the case file's.
    guardStandardDescriptors();
    // Skips the program name. The views point into argv, which lasts as long as the process.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    FileInput in(STDIN_FILENO);
    FileOutput out(STDOUT_FILENO);
    FileOutput err(STDERR_FILENO);
    const Options options = parse(arguments);
    if (!options.error.empty()) {
        err.write(usageProblemLine("sepflash", options.error));
        err.flush();
        return kExitUsage;
    }
    // Answered before any claim or open, so asking for help neither needs a readable case nor
    // touches a report.
    if (const std::optional<std::string> text = prologueText(options.common, "sepflash", kUsage)) {
        out.write(*text);
        out.flush();
        return kExitNormal;
    }

    // As the program claims them: a report that would replace the case, or go where the
    // console goes, is refused before the first question.
    FileClaims claims;
    // Returns the exit status so that a caller can print and leave main in one statement.
    const auto refuse = [&](const std::string& problem) {
        err.write("sepflash: " + problem + "\n");
        err.flush();
        return kExitUsage;
    };
    // Registered first, so that the input and report claims below are made with standard output
    // already known.
    claims.outputDescriptor("standard output", STDOUT_FILENO);
    // Declared at this level because caseFile goes on using its descriptor until runCase returns.
    InputFile file;
    if (!options.casePath.empty() && options.casePath != "-") {
        file = InputFile::open(options.casePath);
        if (!file.isOpen()) {
            return refuse("cannot read the case file '" + options.casePath
                          + "': " + file.problem());
        }
        if (std::string problem = claims.input("the case file", options.casePath);
            !problem.empty()) {
            return refuse(problem);
        }
    } else if (std::string problem = claims.inputDescriptor("standard input", STDIN_FILENO);
               !problem.empty()) {
        return refuse(problem);
    }
    const std::string& report = options.run.resultsPath;
    if (report == "-") {
        err.write(usageProblemLine("sepflash",
                                   "--results - would put the report among the prompts on "
                                   "standard output: name a file"));
        err.flush();
        return kExitUsage;
    }
    // Compares the path, not whether the option was given: "--results Results" counts as unnamed
    // and is called "the report" in a refusal.
    const bool named = report != kReportFileName;
    if (std::string problem = claims.output(named ? "--results" : "the report", report, named);
        !problem.empty()) {
        return refuse(problem);
    }
    std::optional<FileInput> caseFile;
    if (file.isOpen()) {
        // Reads on through the descriptor already opened instead of opening the path a second
        // time.
        caseFile.emplace(file.descriptor(), file.firstBytes());
    }
    ConsoleInput& answers = caseFile ? static_cast<ConsoleInput&>(*caseFile) : in;
    return runCase(answers, out, &err, options.run);
}
