#include "fit/fit_tool.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "fit/fit_options.hpp"
#include "fit/fit_table.hpp"
#include "toolkit/answers.hpp"
#include "toolkit/claims.hpp"
#include "toolkit/files.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

constexpr std::string_view kProgram = "sepflash-fit";

int usageProblem(std::ostream& err, std::string_view problem) {
    err << usageProblemLine(kProgram, problem);
    err.flush();
    return kFitUsage;
}

void writeWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        err << kProgram << ": warning: " << warning << '\n';
    }
    err.flush();
}

// An input named on the command line, or standard input for "-", read whole; empty problem
// when it was read.
struct Input {
    std::string text;
    std::string problem;
};

Input readInput(std::string_view what, const std::string& path, std::istream& in) {
    Input input;
    if (path == "-") {
        // Line by line, so that a line without end is refused rather than held.
        LineInput lines(in);
        bool endedByLineFeed = false;
        std::size_t count = 0;
        for (std::string line; lines.readLine(line, endedByLineFeed); ++count) {
            input.text += line;
            if (endedByLineFeed) {
                input.text += '\n';
            }
        }
        if (lines.stop() == LineInput::Stop::lineTooLong) {
            input.problem = joinText(
                what, " cannot be read from standard input: ", lineTooLongProblem(count + 1));
        } else if (lines.stop() == LineInput::Stop::readFailed) {
            input.problem = joinText(what, " cannot be read from standard input");
        }
        return input;
    }
    NamedInput file = NamedInput::open(path);
    if (!file.isOpen() || !file.readAll(input.text)) {
        input.problem = joinText(what, " '", path, "' cannot be read: ", file.problem());
    }
    return input;
}

// The trains that met a fault count as worst and are left out; how many there were is always
// said, -q or not.
void writeSearchFaults(std::ostream& err, const FitResult& result) {
    if (result.faults == 0) {
        return;
    }
    err << kProgram << ": " << result.faults << " of " << result.trains
        << " trains of the search met a fault and were counted as worst, the first: "
        << result.firstFault << '\n';
    err.flush();
}

int runFit(const FitOptions& options, const FitStreams& streams,
           const std::vector<Warning>& answers, const FluidCase& fluidCase,
           const std::vector<SeparatorTest>& tests) {
    const FitResult result =
        fitHeptanesPlus(fluidCase, tests, options.request, jobsOrDefault(options.jobs));
    if (!result.error.empty()) {
        return usageProblem(streams.err, result.error);
    }
    streams.out << fitTable(fluidCase, options.request, result, tests.size());
    streams.out.flush();
    writeSearchFaults(streams.err, result);
    if (!result.found) {
        streams.err << kProgram
                    << ": no candidate of the search had every test's train computed: nothing "
                       "is fitted and no file written\n";
        streams.err.flush();
        return kFitFailed;
    }
    if (!options.common.quiet) {
        // The case's own, as the other tools give them, then the fit's.
        std::vector<std::string> warnings = caseWarningTexts(answers, fluidCase);
        warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
        writeWarnings(streams.err, warnings);
    }
    // Put in place only now: a run that fits nothing changes no file.
    if (!options.csvPath.empty()) {
        NamedOutput csv(options.csvPath, streams.disk);
        csv.open();
        csv.commit(fitCsv(fluidCase, result));
    }
    if (!options.writeCasePath.empty()) {
        NamedOutput tuned(options.writeCasePath, streams.disk);
        tuned.open();
        tuned.commit(answersOfCase(result.fitted));
    }
    return kFitDone;
}

}  // namespace

int runFitTool(std::span<const std::string_view> arguments, const FitStreams& streams) {
    const ParsedFitOptions parsed = parseFitOptions(arguments);
    if (!parsed.error.empty()) {
        return usageProblem(streams.err, parsed.error);
    }
    const FitOptions& options = parsed.options;
    if (const std::optional<std::string> text =
            prologueText(options.common, kProgram, fitUsage())) {
        return writePrologue(streams.out, streams.err, kProgram, *text);
    }

    // Every file of the run is claimed before anything is read: the table on standard output,
    // the case and the tests, and the outputs, none of which may be another.
    FileClaims claims;
    if (std::string problem = claims.tableOutput(streams.outClosed, streams.outDescriptor);
        !problem.empty()) {
        return usageProblem(streams.err, problem);
    }
    std::string problem;
    for (const auto& [what, path] :
         {std::pair<std::string_view, const std::string&>{"the case", options.casePath},
          {"the tests", options.testsPath}}) {
        if (!problem.empty()) {
            break;
        }
        if (path == "-") {
            if (streams.inDescriptor >= 0) {
                problem = claims.inputDescriptor("standard input", streams.inDescriptor);
            }
        } else {
            problem = claims.input(what, path);
        }
    }
    for (const auto& [what, path] :
         {std::pair<std::string_view, const std::string&>{"--csv", options.csvPath},
          {"--write-case", options.writeCasePath}}) {
        if (!problem.empty() || path.empty()) {
            continue;
        }
        problem = path == "-" ? joinText(what,
                                         " - would mix its lines into the table on standard "
                                         "output: name a file")
                              : claims.output(what, path);
    }
    if (!problem.empty()) {
        return usageProblem(streams.err, problem);
    }

    const Input testsText = readInput("the tests", options.testsPath, streams.in);
    if (!testsText.problem.empty()) {
        return usageProblem(streams.err, testsText.problem);
    }
    const ParsedTests tests = parseSeparatorTests(testsText.text);
    if (!tests.error.empty()) {
        // A file the user made: the line and the column are the help, not the options.
        streams.err << kProgram << ": "
                    << (options.testsPath == "-" ? std::string("standard input")
                                                 : joinText("'", options.testsPath, "'"))
                    << ", " << tests.error << '\n';
        streams.err.flush();
        return kFitUsage;
    }
    const Input caseText = readInput("the case", options.casePath, streams.in);
    if (!caseText.problem.empty()) {
        return usageProblem(streams.err, caseText.problem);
    }

    // The error report goes to the error stream: standard output holds the table.
    std::vector<Warning> answers;
    try {
        std::istringstream caseInput(caseText.text);
        const FluidCase fluidCase = readCaseAnswers(caseInput, answers);
        const int status = runFit(options, streams, answers, fluidCase, tests.tests);
        streams.out.flush();
        return status;
    } catch (const FatalError& error) {
        // A case that cannot be read, or a file that cannot be written, which has been removed
        // on the way here.
        try {
            streams.out.flush();
        } catch (...) {  // NOLINT(bugprone-empty-catch): a stream that failed fails again
        }
        streams.err << formatErrorReport(error);
        streams.err.flush();
        if (!error.context().empty()) {
            streams.err << kProgram << ": note: " << error.context() << '\n';
            streams.err.flush();
        }
        return kFitFailed;
    }
}

}  // namespace sepflash
