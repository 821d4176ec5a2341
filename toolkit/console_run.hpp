#pragma once

// The console program's run on the console's two ends: the dialogue, the train, the report and
// the end line, with its warnings and notes after; and a case's answers read one by one from the
// console's input, for --explain. The ends are a descriptor (read in blocks and cut into lines,
// written when flushed: a C++ stream would cost every run the set-up of the stream library,
// more than reading a whole case) or a stream (the tests).

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "toolkit/answers.hpp"
#include "toolkit/console_text.hpp"
#include "toolkit/files.hpp"

namespace sepflash {

struct ConsoleAccess;

// Answer lines in. Nothing else may read the descriptor meanwhile: the block read ahead is this
// reader's; whoever opened it closes it.
class ConsoleIn {
public:
    explicit ConsoleIn(int descriptor, std::string firstBytes = {});
    explicit ConsoleIn(std::istream& in);
    ~ConsoleIn();
    ConsoleIn(const ConsoleIn&) = delete;
    ConsoleIn& operator=(const ConsoleIn&) = delete;

private:
    friend struct ConsoleAccess;
    struct Held;
    std::unique_ptr<Held> held_;
};

// Prompts and reports out. A failed write goes unnoticed, except by failure(), which an output
// that is the program's answer (--help, --explain) asks once flushed.
class ConsoleOut {
public:
    // A descriptor, written when flushed and when destroyed.
    explicit ConsoleOut(int descriptor);
    explicit ConsoleOut(std::ostream& out);
    ~ConsoleOut();
    ConsoleOut(const ConsoleOut&) = delete;
    ConsoleOut& operator=(const ConsoleOut&) = delete;

    void write(std::string_view text);
    void flush();
    // The errno of the first write that failed, or 0.
    int failure() const;

private:
    friend struct ConsoleAccess;
    struct Held;
    std::unique_ptr<Held> held_;
};

// The statuses of a console run: after "Stop - Program terminated.", and after an error report
// or a shortage of memory.
inline constexpr int kConsoleRunDone = 0;
inline constexpr int kConsoleRunFailed = 1;

struct ConsoleRunOptions {
    std::string resultsPath = std::string(kResultsFileName);  // where the report goes
    bool quiet = false;                                       // neither warnings nor notes
    bool summary = false;       // the figures on the diagnostics after a good run
    FileCalls* disk = nullptr;  // for the report file; nullptr: the system's calls
};

// Runs one case with the console on in and out, writing the report to options.resultsPath and
// the warnings and notes to diagnostics (nullptr: nowhere). Returns kConsoleRunDone or
// kConsoleRunFailed. Warnings never change the console's bytes, the report or the status.
int runConsoleCase(ConsoleIn& in, ConsoleOut& out, ConsoleOut* diagnostics,
                   const ConsoleRunOptions& options);

// Reads a case from the console's input with no prompt shown, keeping every answer read, those
// before an answer that fails too; then the reader's FatalError is thrown.
FluidCase readCaseAnswerByAnswer(ConsoleIn& in, std::vector<CaseAnswer>& answers);

// The warnings of answers so read: the lines that held more than one value.
std::vector<Warning> caseAnswerWarnings(const std::vector<CaseAnswer>& answers);

}  // namespace sepflash
