#pragma once

// The console unit: prompt lines out, answers in. Output errors go unnoticed (a failed stream
// simply shows nothing more); every failure to read an answer is thrown as a FatalError.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/answer_scanner.hpp"
#include "console/console_ends.hpp"

namespace sepflash {

// The widest line listWrite shows, counting the control blank of column 1 that is never shown.
inline constexpr std::size_t kListLineWidth = 80;
// An integer item: one separating blank and the value right-aligned in 12 columns.
inline constexpr std::size_t kIntegerItemWidth = 13;

// A text item is written unchanged; an integer item takes kIntegerItemWidth characters.
using ListItem = std::variant<std::string_view, std::int32_t>;

// One answer as the reader took it: what a person checking a case file wants to see beside
// its question, and what the warnings look at.
struct AnswerRecord {
    std::string question;         // the text of the prompt shown before it
    std::string line;             // the answer line that held the value, without its line end
    std::int64_t lineNumber = 0;  // of that line, counted from 1
    std::string value;            // the value the target holds after the read, in its shortest form
    bool null = false;            // a null value: the target kept the value it had
    // Further values on the line, which the answer does not read ("000" of "4,000"), as they
    // stand after the first; empty when the rest of the line holds only separators, or follows
    // a slash.
    std::string ignored;
};

class ListIo {
public:
    // The console on two streams, or on two ends that outlive the ListIo.
    ListIo(std::istream& in, std::ostream& out);
    ListIo(ConsoleInput& in, ConsoleOutput& out);
    ListIo(const ListIo&) = delete;
    ListIo& operator=(const ListIo&) = delete;

    // Shows one line made of the items, after ending the line still open, if any. The line end
    // of the new line is left for whatever comes next, so the open-line flag is set. A line that
    // would pass kListLineWidth goes on in a new line.
    void listWrite(std::initializer_list<ListItem> items);

    // Ends the open line, flushes the output and stores the first value of the next answer line
    // in target, or leaves target as it is for a null value (a comma, a slash, r* alone). Lines
    // holding only blanks and tabs are skipped without a new prompt. The rest of the answer line
    // is discarded. Throws FatalError for an answer that cannot be read and for the end of the
    // input: the end of the stream, or a Ctrl-Z (byte 26) first on a line. A Ctrl-Z after other
    // characters ends the line there, and the next read meets the end of the input.
    void listRead(float& target);
    void listRead(std::int32_t& target);

    // Which answers a log keeps: the warnings look only at lines that held more than one value,
    // and most cases have none, so a run keeps those alone and builds no record for the rest.
    enum class Kept { every, withIgnoredValues };

    // From now on every read adds its AnswerRecord to log (nullptr: none, the default), or only
    // a read whose line holds values it ignores.
    void keepAnswers(std::vector<AnswerRecord>* log, Kept kept = Kept::every) {
        log_ = log;
        kept_ = kept;
    }

    // The error, with the last answer read as the one that failed and why ("is above the
    // limit of 10"): its line, its text, and a context that says so for a person
    // (line 15, "Input number of separators (limit 10):": "11" is above the limit of 10).
    FatalError withLastAnswer(FatalError error, std::string_view reason) const;

    // Writes the line end of the line still open, if any, and clears the open-line flag.
    void endOpenLine();
    bool lineOpen() const { return lineOpen_; }

    // The console's output, for the end-of-run line and the error report.
    ConsoleOutput& output() { return *out_; }

private:
    void showLine(std::string_view line);
    // The next answer line, without its line end; false at the end of the input.
    bool readLine(std::string& line);
    // Returns the first value of the next answer line that holds one; line is that line.
    ScannedValue nextValue(std::string& line);
    // The value is shown by the caller's function, called only for an answer the log keeps.
    template <class Shown>
    void record(const std::string& line, const ScannedValue& value, Shown shownValue);

    // Set only when the console is on streams; in_ and out_ point at them then.
    std::optional<StreamInput> streamIn_;
    std::optional<StreamOutput> streamOut_;
    ConsoleInput* in_;
    ConsoleOutput* out_;
    bool lineOpen_ = false;
    bool inputEnded_ = false;      // a Ctrl-Z was met after other characters
    bool atStart_ = true;          // no line has been read yet
    std::int32_t lineNumber_ = 0;  // of the last line read, counted from 1
    std::string question_;         // the text of the last prompt, for the records and the errors
    std::string lastLine_;         // the last answer line that held a value
    std::string line_;             // the prompt line being made, kept to spare an allocation a line
    std::vector<AnswerRecord>* log_ = nullptr;
    Kept kept_ = Kept::every;
};

}  // namespace sepflash
