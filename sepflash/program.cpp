/*
 * Takes the program from its arguments to an exit status. runProgram parses the arguments, answers
 * help and version at once, then claims the files of the run, opens the case and hands over to
 * either explainCase or runConsoleCase. Refusals come before any answer is asked for, so a bad
 * option or an unusable file costs the user no typing. Streams, descriptors and file calls all
 * arrive in ProgramStreams, so nothing here opens the console itself.
 */
#include "sepflash/program.hpp"

#include <cstring>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "toolkit/claims.hpp"
#include "toolkit/command_line.hpp"
#include "toolkit/console_run.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

struct ProgramOptions {
    std::string casePath;  // empty: standard input
    // Not empty means explain mode; parseArguments then makes sure that casePath is empty.
    std::string explainPath;
    ConsoleRunOptions run;
    CommonOptions common;
};

// The options may be half filled when error is set, so error has to be looked at first.
struct ParsedProgram {
    ProgramOptions options;
    std::string error;  // empty when the arguments are good
};

ParsedProgram parseArguments(std::span<const std::string_view> arguments) {
    ParsedProgram parsed;
    ProgramOptions& options = parsed.options;
    // Kept apart from the path because a path equal to the default could not show that the option
    // was given.
    bool resultsGiven = false;
    CommandLine line(arguments);
    // Stops at the first problem, so the message is about the earliest bad argument.
    for (CommandLine::Argument argument; parsed.error.empty() && line.next(argument);) {
        const std::string_view name = argument.name;
        if (argument.operand) {
            if (!options.casePath.empty()) {
                parsed.error = "more than one case file";
                return parsed;
            }
            options.casePath = std::string(argument.text);
        } else if (const CommonOption common = takeCommonOption(line, argument, options.common);
                   common != CommonOption::none) {
            // The run has a quiet flag of its own, which has to follow the common one.
            options.run.quiet = options.common.quiet;
            // Help ends the parsing, so what follows it is not examined: "--help --bogus" prints
            // the help, while "--bogus --help" is an error.
            if (common == CommonOption::help) {
                parsed.error = line.error();
                return parsed;
            }
        } else if (name == "--summary" && !argument.ownValue) {
            options.run.summary = true;
        } else if (name == "--results") {
            // Without a path nothing is set here; line.error() is consulted after the loop.
            if (const std::optional<std::string_view> path = line.path(argument)) {
                options.run.resultsPath = std::string(*path);
                resultsGiven = true;
            }
        } else if (name == "--explain") {
            if (const std::optional<std::string_view> path = line.path(argument)) {
                options.explainPath = std::string(*path);
            }
        } else {
            parsed.error = "unknown option '" + std::string(argument.text) + "'";
        }
    }
    // A message set in the loop wins over the one the command line object holds.
    if (parsed.error.empty()) {
        parsed.error = line.error();
    }
    if (!parsed.error.empty()) {
        return parsed;
    }
    // Here --summary and --quiet are let through, but "a.txt --explain b.txt" is refused, as is
    // --explain with any --results.
    if (!options.explainPath.empty() && (!options.casePath.empty() || resultsGiven)) {
        parsed.error = "--explain runs nothing: give it the case file alone";
    }
    return parsed;
}

// Returns the status as well, so that a caller can report and leave in one statement.
int usageProblem(ConsoleOut& err, std::string_view problem) {
    err.write(usageProblemLine("sepflash", problem));
    err.flush();
    return kExitUsage;
}

// Whether the program's answer on standard output (--help, --version, --explain) got there:
// its status, or kAnswerLostStatus with the failure on the error stream. The dialogue's console
// is not judged so: a console that cannot be written never stops a run.
int answerWritten(const ProgramStreams& streams, int status) {
    // Flushed first, because a write still held in the buffer has not had the chance to fail.
    streams.out.flush();
    if (const int failure = streams.out.failure(); failure != 0) {
        // Built for its message only and not thrown; strerror then adds the system's own reason.
        const FatalError lost =
            FatalError::io(IoErrorKind::deviceFull, "standard output", kWriteFailedCode);
        streams.err.write(
            joinText("sepflash: ", lost.message(), ": ", std::strerror(failure), "\n"));
        streams.err.flush();
        return kAnswerLostStatus;
    }
    return status;
}

// Each answer beside its question and the value read, then the warnings; runs nothing.
int explainCase(ConsoleIn& answers, const ProgramStreams& streams, bool quiet) {
    // Declared outside the try so that the answers read before a failure are still there to be
    // shown.
    std::vector<CaseAnswer> records;
    std::optional<FatalError> fault;
    FluidCase fluidCase;
    try {
        fluidCase = readCaseAnswerByAnswer(answers, records);
    } catch (const FatalError& error) {
        // Kept rather than passed on, so that the answers read so far are printed above the error.
        fault = error;
    }
    std::ostringstream out;
    for (const CaseAnswer& record : records) {
        // The quotes show where the typed line begins and ends, blanks included.
        out << record.question << '\n'
            << "    " << std::quoted(escapedControls(record.line)) << " -> ";
        if (record.null) {
            out << "no value: stays " << record.value;
        } else {
            out << record.value;
        }
        if (!record.ignored.empty()) {
            out << "  (ignored: " << std::quoted(escapedControls(record.ignored)) << ")";
        }
        out << '\n';
    }
    if (fault) {
        // The answer that failed, under those read, where it stands in the case.
        if (fault->answerLine() > 0) {
            out << fault->context() << '\n';
        }
        out << formatErrorReport(*fault);
    }
    streams.out.write(out.str());
    // The 0 passed in only means "written"; a lost answer returns now, before the warnings. The
    // real status is chosen at the end.
    if (const int status = answerWritten(streams, 0); status != 0) {
        return status;
    }
    // Quiet drops the note and the warnings, not the error report, which is already on standard
    // output.
    if (!quiet) {
        if (fault && !fault->context().empty()) {
            streams.err.write(
                std::string(kConsoleNotePrefix).append(fault->context()).append("\n"));
        }
        std::vector<Warning> warnings = caseAnswerWarnings(records);
        // After a fault fluidCase was never assigned, so only the answers themselves can be
        // checked.
        if (!fault) {
            std::vector<Warning> more = caseWarnings(fluidCase);
            warnings.insert(warnings.end(), more.begin(), more.end());
        }
        for (const Warning& warning : warnings) {
            streams.err.write(std::string(kConsoleWarningPrefix).append(warning.text).append("\n"));
        }
        streams.err.flush();
    }
    return fault ? kConsoleRunFailed : kConsoleRunDone;
}

}  // namespace

// This is the text given to prologueText. The options listed are not derived from parseArguments,
// so a new option has to be added in both places.
std::string_view programUsage() {
    return "usage: sepflash [OPTIONS] [CASE]\n"
           "Gas-oil separator flash calculation. Asks for the case on the console, or reads the\n"
           "answers from the file CASE, and writes the report file Results.\n"
           "\n"
           "  --results PATH   write the report to PATH instead of Results\n"
           "  --explain CASE   show each answer of CASE beside its question and the value read,\n"
           "                   then the warnings; runs nothing\n"
           "  --summary        the figures on standard error after the run: the five answers\n"
           "                   and each stage's\n"
           "  -q, --quiet      no warnings or notes on standard error\n"
           "  -h, --help       this text\n"
           "  --version        the version\n"
           "\n"
           "Exit status: 0 when the report was written, 1 after an error report, 2 for a bad\n"
           "option or a case file that cannot be read.\n";
}

int runProgram(std::span<const std::string_view> arguments, const ProgramStreams& streams) {
    const ParsedProgram parsed = parseArguments(arguments);
    if (!parsed.error.empty()) {
        return usageProblem(streams.err, parsed.error);
    }
    const ProgramOptions& options = parsed.options;
    // Answered before any file is opened or claimed, so help works whatever the state of the case
    // or report file.
    if (const std::optional<std::string> text =
            prologueText(options.common, "sepflash", programUsage())) {
        streams.out.write(*text);
        return answerWritten(streams, kConsoleRunDone);
    }

    // The files of the run are claimed before the first question: a report that would
    // replace the case, or go where the console goes, is refused, as is one whose folder
    // cannot take it.
    FileClaims claims;
    // For files that cannot be used: the same status as a usage problem, but the message is
    // written directly rather than through usageProblemLine.
    const auto refuse = [&](const std::string& problem) {
        streams.err.write("sepflash: " + problem + "\n");
        streams.err.flush();
        return kExitUsage;
    };
    const bool explaining = !options.explainPath.empty();
    // A negative descriptor means there is none to claim. Explain mode writes no report and so
    // claims nothing throughout.
    if (!explaining && streams.outDescriptor >= 0) {
        claims.outputDescriptor("standard output", streams.outDescriptor);
    }
    NamedInput file;
    const std::string& path = explaining ? options.explainPath : options.casePath;
    // An empty path and "-" both mean standard input; file then stays unopened, which is what the
    // choice of answers below relies on.
    if (!path.empty() && path != "-") {
        file = NamedInput::open(path);
        if (!file.isOpen()) {
            return refuse("cannot read the case file '" + path + "': " + file.problem());
        }
        if (!explaining) {
            if (std::string problem = claims.input("the case file", path); !problem.empty()) {
                return refuse(problem);
            }
        }
    } else if (!explaining && streams.inDescriptor >= 0) {
        if (std::string problem = claims.inputDescriptor("standard input", streams.inDescriptor);
            !problem.empty()) {
            return refuse(problem);
        }
    }
    // The report is claimed last, when the console output and the case are already known to claims
    // and can be compared with it.
    if (!explaining) {
        const std::string& report = options.run.resultsPath;
        if (report == "-") {
            return usageProblem(streams.err,
                                "--results - would put the report among the prompts on standard "
                                "output: name a file");
        }
        // The default name keeps the error report of a report file that cannot be made.
        const bool named = report != kResultsFileName;
        const std::string what = named ? "--results" : "the report";
        if (std::string problem = claims.output(what, report, named); !problem.empty()) {
            return refuse(problem);
        }
    }
    // Filled only for a case file. The bytes that opening has already read are handed on with the
    // descriptor, and file, declared earlier, outlives this reader.
    std::optional<ConsoleIn> caseFile;
    if (file.isOpen()) {
        caseFile.emplace(file.descriptor(), file.firstBytes());
    }
    ConsoleIn& answers = caseFile ? *caseFile : streams.in;
    if (!options.explainPath.empty()) {
        return explainCase(answers, streams, options.run.quiet);
    }
    // A copy, since the parsed options are const; disk points into streams, which must last until
    // the run returns.
    ConsoleRunOptions run = options.run;
    run.disk = &streams.disk;
    return runConsoleCase(answers, streams.out, &streams.err, run);
}

}  // namespace sepflash
