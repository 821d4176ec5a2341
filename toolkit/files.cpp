/*
 * Gives the toolkit's input, output and console classes their bodies by handing each call to the
 * library's own file, console and report classes. Each public class owns a Held defined here, so
 * that the headers need not name the library's types. Disk changes travel from a library output
 * through ThroughFileCalls to the caller's FileCalls, whose defaults lead on to the system's
 * calls. The console functions reach the library's ends inside ConsoleIn and ConsoleOut through
 * ConsoleAccess, and answers are converted between the library's records and the toolkit's.
 */
#include "toolkit/files.hpp"

#include <istream>
#include <optional>
#include <utility>

#include "console/console_ends.hpp"
#include "console/dialogue.hpp"
#include "console/input_file.hpp"
#include "console/list_io.hpp"
#include "report/output_file.hpp"
#include "report/results_report.hpp"
#include "run/run_case.hpp"
#include "run/warnings.hpp"
#include "toolkit/answers.hpp"
#include "toolkit/console_run.hpp"

namespace sepflash {

// The header writes 65536 and 512 as numbers of its own; a change on one side alone stops the
// build here.
static_assert(kRowBlock == kRowBlockSize && kReportBlock == kFileBlockSize,
              "the tools' blocks are the library's");

// --- inputs ----------------------------------------------------------------------------------

struct NamedInput::Held {
    InputFile file;
};

NamedInput::NamedInput() : held_(std::make_unique<Held>()) {}
// Defaulted here and not in the header, as for the other classes of this file: unique_ptr can
// delete a Held only where its definition is known.
NamedInput::~NamedInput() = default;
// Leaves other with no Held at all. After that it may be asked isOpen(), assigned to or destroyed;
// the other methods follow held_ unchecked.
NamedInput::NamedInput(NamedInput&& other) noexcept : held_(std::move(other.held_)) {}

// By swapping, the input held here until now passes to other and lives on until other is destroyed
// or given something else; assigning an input to itself changes nothing.
NamedInput& NamedInput::operator=(NamedInput&& other) noexcept {
    std::swap(held_, other.held_);
    return *this;
}

NamedInput NamedInput::open(const std::string& path) {
    NamedInput input;
    // Stored whether or not the opening succeeded, so that problem() and reason() can be asked of
    // the input returned.
    input.held_->file = InputFile::open(path);
    return input;
}

bool NamedInput::isOpen() const {
    // The test of held_ is for an input that was moved from, which counts as closed.
    return held_ && held_->file.isOpen();
}

int NamedInput::descriptor() const {
    return held_->file.descriptor();
}

const std::string& NamedInput::problem() const {
    return held_->file.problem();
}

std::error_code NamedInput::reason() const {
    return held_->file.reason();
}

const std::string& NamedInput::firstBytes() const {
    return held_->file.firstBytes();
}

std::size_t NamedInput::size() const {
    return held_->file.size();
}

FileKey NamedInput::identity() const {
    const FileIdentity identity = held_->file.identity();
    return {identity.device, identity.inode};
}

bool NamedInput::readAll(std::string& text, std::size_t limit) {
    return held_->file.readAll(text, limit);
}

// Exactly one of the two is set, by whichever constructor ran, and lines() relies on it. The cast
// gives both branches the common base type, without which the conditional would not compile.
struct LineInput::Held {
    std::optional<StreamInput> stream;
    std::optional<FileInput> file;
    ConsoleInput& lines() { return stream ? static_cast<ConsoleInput&>(*stream) : *file; }
};

LineInput::LineInput(std::istream& in) : held_(std::make_unique<Held>()) {
    held_->stream.emplace(in);
}

LineInput::LineInput(const NamedInput& file) : held_(std::make_unique<Held>()) {
    // The first bytes have already left the pipe and cannot be read from the descriptor again, so
    // they are handed over with it; without them the first line would lose its beginning.
    held_->file.emplace(file.descriptor(), file.firstBytes());
}

LineInput::~LineInput() = default;

bool LineInput::readLine(std::string& line, bool& endedByLineFeed) {
    return held_->lines().readLine(line, endedByLineFeed);
}

// Turns the library's reason into the public one, case by case, so that the two enums need not
// share their order.
LineInput::Stop LineInput::stop() const {
    switch (held_->lines().stop()) {
        case ConsoleInput::Stop::end:
            return Stop::end;
        case ConsoleInput::Stop::readFailed:
            return Stop::readFailed;
        case ConsoleInput::Stop::lineTooLong:
            return Stop::lineTooLong;
    }
    // Reached only by a value outside the three cases; it is reported as a failed read, so that it
    // cannot pass for a normal end of the input.
    return Stop::readFailed;
}

std::string lineTooLongProblem(std::size_t lineNumber) {
    return lineTooLong(lineNumber);
}

// --- the disk --------------------------------------------------------------------------------

int FileCalls::makeTemporary(char* pathTemplate) {
    // Each default hands over to the library's system calls on its own, so a subclass that
    // overrides rename alone still writes, syncs and closes for real.
    return systemDiskCalls().makeTemporary(pathTemplate);
}

ssize_t FileCalls::write(int descriptor, const char* data, std::size_t size) {
    return systemDiskCalls().write(descriptor, data, size);
}

int FileCalls::sync(int descriptor) {
    return systemDiskCalls().sync(descriptor);
}

int FileCalls::syncFileSystem(int descriptor) {
    return systemDiskCalls().syncFileSystem(descriptor);
}

int FileCalls::close(int descriptor) {
    return systemDiskCalls().close(descriptor);
}

int FileCalls::rename(const char* from, const char* to) {
    return systemDiskCalls().rename(from, to);
}

int FileCalls::unlink(const char* path) {
    return systemDiskCalls().unlink(path);
}

FileCalls& systemFileCalls() {
    // Made at the first call and shared by all callers; it holds no state of its own.
    static FileCalls calls;
    return calls;
}

namespace {

// The library's outputs make their calls through the caller's.
class ThroughFileCalls final : public DiskCalls {
public:
    explicit ThroughFileCalls(FileCalls& calls) : calls_(&calls) {}
    // All seven calls of FileCalls are passed on, results untouched, so that an override made by
    // the caller is met by the library's outputs too.
    int makeTemporary(char* pathTemplate) override { return calls_->makeTemporary(pathTemplate); }
    ssize_t write(int descriptor, const char* data, std::size_t size) override {
        return calls_->write(descriptor, data, size);
    }
    int sync(int descriptor) override { return calls_->sync(descriptor); }
    int syncFileSystem(int descriptor) override { return calls_->syncFileSystem(descriptor); }
    int close(int descriptor) override { return calls_->close(descriptor); }
    int rename(const char* from, const char* to) override { return calls_->rename(from, to); }
    int unlink(const char* path) override { return calls_->unlink(path); }

private:
    // Borrowed: the caller's object must outlive the output or run that uses it.
    FileCalls* calls_;
};

}  // namespace

// --- outputs ---------------------------------------------------------------------------------

struct NamedOutput::Held {
    Held(std::string path, FileCalls& calls, std::size_t blockSize)
        : through(calls), file(std::move(path), through, blockSize) {}
    ThroughFileCalls through;
    OutputFile file;  // after through, which it uses until it is gone
};

NamedOutput::NamedOutput(std::string path, FileCalls& calls, std::size_t blockSize)
    : held_(std::make_unique<Held>(std::move(path), calls, blockSize)) {}

NamedOutput::~NamedOutput() = default;

void NamedOutput::open() {
    held_->file.open();
}

void NamedOutput::write(std::string_view bytes) {
    held_->file.write(bytes);
}

void NamedOutput::flush() {
    held_->file.flush();
}

void NamedOutput::commit(std::string_view lastBytes) {
    held_->file.commit(lastBytes);
}

bool NamedOutput::isOpen() const {
    return held_->file.isOpen();
}

struct ReportSet::Held {
    // The group is built on through, so through must stay declared first: members are built in
    // that order and destroyed in reverse.
    explicit Held(FileCalls& calls) : through(calls), group(through) {}
    ThroughFileCalls through;
    ReportGroup group;
};

ReportSet::ReportSet(FileCalls& calls) : held_(std::make_unique<Held>(calls)) {}
ReportSet::~ReportSet() = default;

void ReportSet::add(const std::string& path, std::string_view report) {
    held_->group.add(path, report);
}

std::size_t ReportSet::size() const {
    return held_->group.size();
}

std::vector<std::optional<FatalError>> ReportSet::commit() {
    return held_->group.commit();
}

// --- the console -----------------------------------------------------------------------------

struct ConsoleIn::Held {
    // One of the two is set for the whole life of the object, as in LineInput.
    std::optional<FileInput> file;
    std::optional<StreamInput> stream;
    ConsoleInput& end() { return file ? static_cast<ConsoleInput&>(*file) : *stream; }
};

ConsoleIn::ConsoleIn(int descriptor, std::string firstBytes) : held_(std::make_unique<Held>()) {
    held_->file.emplace(descriptor, std::move(firstBytes));
}

ConsoleIn::ConsoleIn(std::istream& in) : held_(std::make_unique<Held>()) {
    held_->stream.emplace(in);
}

ConsoleIn::~ConsoleIn() = default;

struct ConsoleOut::Held {
    std::optional<FileOutput> file;
    std::optional<StreamOutput> stream;
    ConsoleOutput& end() { return file ? static_cast<ConsoleOutput&>(*file) : *stream; }
};

ConsoleOut::ConsoleOut(int descriptor) : held_(std::make_unique<Held>()) {
    held_->file.emplace(descriptor);
}

ConsoleOut::ConsoleOut(std::ostream& out) : held_(std::make_unique<Held>()) {
    held_->stream.emplace(out);
}

ConsoleOut::~ConsoleOut() = default;

void ConsoleOut::write(std::string_view text) {
    held_->end().write(text);
}

void ConsoleOut::flush() {
    held_->end().flush();
}

int ConsoleOut::failure() const {
    return held_->end().failure();
}

// Declared a friend by both console classes, so the functions below can reach the library's ends
// while the header only names this struct. The references last as long as the ConsoleIn or
// ConsoleOut they come from.
struct ConsoleAccess {
    static ConsoleInput& end(ConsoleIn& in) { return in.held_->end(); }
    static ConsoleOutput& end(ConsoleOut& out) { return out.held_->end(); }
};

// runConsoleCase returns the library's status unconverted, so the public constants must equal it.
static_assert(kConsoleRunDone == kExitNormal && kConsoleRunFailed == kExitFailure);

int runConsoleCase(ConsoleIn& in, ConsoleOut& out, ConsoleOut* diagnostics,
                   const ConsoleRunOptions& options) {
    // Declared outside the if because run.disk points into it until runCase returns. It stays
    // empty when the caller gives no disk, and run.disk then keeps its initial value.
    std::optional<ThroughFileCalls> through;
    RunOptions run;
    run.resultsPath = options.resultsPath;
    run.quiet = options.quiet;
    run.summary = options.summary;
    if (options.disk != nullptr) {
        run.disk = &through.emplace(*options.disk);
    }
    return runCase(ConsoleAccess::end(in), ConsoleAccess::end(out),
                   diagnostics != nullptr ? &ConsoleAccess::end(*diagnostics) : nullptr, run);
}

namespace {

// Copies, since the caller's answers are const and stay whole.
AnswerRecord recordOf(const CaseAnswer& answer) {
    return {.question = answer.question,
            .line = answer.line,
            .lineNumber = answer.lineNumber,
            .value = answer.value,
            .null = answer.null,
            .ignored = answer.ignored};
}

// Moves the answers the reader kept into those of the toolkit.
void keepAnswers(std::vector<AnswerRecord>& records, std::vector<CaseAnswer>& answers) {
    // Appends after whatever answers already holds and empties the records of their text, so it is
    // to be called once for each reading.
    for (AnswerRecord& record : records) {
        answers.push_back({.question = std::move(record.question),
                           .line = std::move(record.line),
                           .lineNumber = record.lineNumber,
                           .value = std::move(record.value),
                           .null = record.null,
                           .ignored = std::move(record.ignored)});
    }
}

}  // namespace

// Read here, beside the console's ends, so that both readers keep their answers alike.
FluidCase readCaseAnswerByAnswer(std::istream& in, std::vector<CaseAnswer>& answers) {
    // Outside the try, so that the records survive a failed reading: if the third answer fails,
    // the two before it still reach the caller ahead of the rethrown error. An exception other
    // than FatalError passes by and leaves answers as they were.
    std::vector<AnswerRecord> records;
    try {
        FluidCase fluidCase = readCase(in, &records);
        keepAnswers(records, answers);
        return fluidCase;
    } catch (const FatalError&) {
        keepAnswers(records, answers);
        throw;
    }
}

FluidCase readCaseAnswerByAnswer(ConsoleIn& in, std::vector<CaseAnswer>& answers) {
    std::vector<AnswerRecord> records;
    const auto keep = [&] { keepAnswers(records, answers); };
    FluidCase fluidCase;
    try {
        // The dialogue needs somewhere to write its prompts; this output drops them.
        DiscardingOutput prompts;
        ListIo console(ConsoleAccess::end(in), prompts);
        // Must come before readCase, or the answers would be read without being recorded.
        console.keepAnswers(&records);
        readCase(console, fluidCase);
    } catch (const FatalError&) {
        // By now the console that wrote into records is destroyed, so they can be moved out.
        keep();
        throw;
    }
    keep();
    return fluidCase;
}

std::vector<Warning> caseAnswerWarnings(const std::vector<CaseAnswer>& answers) {
    // The library judges its own kind of record, so the answers are turned back into records, in
    // the same order.
    std::vector<AnswerRecord> records;
    records.reserve(answers.size());
    for (const CaseAnswer& answer : answers) {
        records.push_back(recordOf(answer));
    }
    return answerWarnings(records);
}

}  // namespace sepflash
