/*
 * Shows prompts and reads their answers, one line at a time. listWrite leaves its line open, so
 * the next prompt or read ends it. listRead takes a value from nextValue, which loops over
 * readLine and scanAnswer until a line yields one, then converts it, stores it and logs it if a
 * log is set. question_, lineNumber_ and lastLine_ carry the prompt and its answer between these
 * calls, so records and errors quote the prompt written last before the read.
 */
#include "console/list_io.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <type_traits>
#include <utility>

#include "console/answer_convert.hpp"
#include "core/fatal_error.hpp"
#include "core/limits.hpp"
#include "core/line_end.hpp"

namespace sepflash {

namespace {

constexpr char kEndOfInputMark = '\x1a';  // Ctrl-Z

// The value right-aligned in kIntegerItemWidth characters, blanks on the left.
std::string integerItem(std::int32_t value) {
    // The longest value, "-2147483648", has 11 characters: to_chars cannot run out of room, and
    // the unsigned subtraction below cannot wrap. 42 becomes 11 blanks and "42".
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = static_cast<std::size_t>(end - digits.data());
    std::string item(kIntegerItemWidth - length, ' ');
    item.append(digits.data(), length);
    return item;
}

// Carries no line or context yet; nextValue adds both before throwing.
FatalError endOfInput() {
    return FatalError::io(IoErrorKind::operation, kConsoleFileName, kEndOfInputCode);
}

// For any other form listRead leaves the target alone and record marks the answer as null.
bool holdsValue(ValueForm form) {
    return form == ValueForm::plain || form == ValueForm::quoted
           || form == ValueForm::parenthesised;
}

// The values after the first one on an answer line, or nothing when the rest holds only
// blanks, tabs and commas, or a slash comes first: "4,000" leaves "000".
std::string ignoredValues(std::string_view rest) {
    const std::size_t first = rest.find_first_not_of(" \t,");
    if (first == std::string_view::npos || rest[first] == '/') {
        return {};
    }
    // A character other than a separator was found above, so this search cannot fail. Separators
    // between values stay: " 5, 6 ," gives "5, 6".
    const std::size_t last = rest.find_last_not_of(" \t,");
    return std::string(rest.substr(first, last - first + 1));
}

std::string concatenate(auto... parts) {
    std::string text;
    const auto add = [&text](const auto& part) {
        // Appending an integer to a string directly would add one character with that code, 65 as
        // "A", so numbers go through to_string. A single char passed as a part would also come out
        // as a number.
        if constexpr (std::is_integral_v<std::decay_t<decltype(part)>>) {
            text += std::to_string(part);
        } else {
            text += part;
        }
    };
    (add(parts), ...);
    return text;
}

std::string shortest(float value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

}  // namespace

// in_ and out_ point into this object's own optionals, which must be declared before them to be
// built first. A copied ListIo would point into the old one, hence the deleted copies.
ListIo::ListIo(std::istream& in, std::ostream& out)
    : streamIn_(std::in_place, in),
      streamOut_(std::in_place, out),
      in_(&*streamIn_),
      out_(&*streamOut_) {}

ListIo::ListIo(ConsoleInput& in, ConsoleOutput& out) : in_(&in), out_(&out) {}

void ListIo::listWrite(std::initializer_list<ListItem> items) {
    // Most prompts are one text that fits on its line: shown as it stands, without a copy.
    if (items.size() == 1) {
        const auto* text = std::get_if<std::string_view>(items.begin());
        // Strictly less, because the control blank takes a column: 79 characters fit, and 80 go
        // through the loop below, which puts the last one on a second line.
        if (text != nullptr && text->size() < kListLineWidth) {
            question_.assign(*text);
            endOpenLine();
            out_->write(*text);
            lineOpen_ = true;
            return;
        }
    }
    // Column 1 holds the control blank, which is never shown.
    std::string& line = line_;
    line.assign(1, ' ');
    question_.clear();
    const auto startNewLine = [&] {
        showLine(line);
        line.assign(1, ' ');
    };
    for (const ListItem& item : items) {
        if (const auto* text = std::get_if<std::string_view>(&item)) {
            // A text item is cut wherever the line is full, as many times as it takes.
            std::string_view rest = *text;
            while (!rest.empty()) {
                // Tested before adding rather than after, so a text that exactly fills the line is
                // not followed by an empty one.
                if (line.size() == kListLineWidth) {
                    startNewLine();
                }
                const std::size_t room = kListLineWidth - line.size();
                // substr stops at the end of rest by itself, but remove_prefix must not be given
                // more than is there, hence the min.
                line += rest.substr(0, room);
                rest.remove_prefix(std::min(room, rest.size()));
            }
        } else {
            // A number is never split: with 70 characters on the line only 10 columns are left, so
            // all 13 go to the next line.
            if (kListLineWidth - line.size() < kIntegerItemWidth) {
                startNewLine();
            }
            line += integerItem(std::get<std::int32_t>(item));
        }
    }
    // Also reached with an empty list, which shows an empty line and leaves it open.
    showLine(line);
}

void ListIo::showLine(std::string_view line) {
    // Appended without a break, so a prompt that took several lines is quoted whole in records and
    // errors.
    question_ += line.substr(1);
    endOpenLine();
    out_->write(line.substr(1));
    lineOpen_ = true;
}

void ListIo::endOpenLine() {
    if (lineOpen_) {
        out_->write(kLineEnd);
        lineOpen_ = false;
    }
}

bool ListIo::readLine(std::string& line) {
    bool endedByLineFeed = false;
    // The stream may still hold data after the Ctrl-Z; it is not read any more.
    if (inputEnded_) {
        return false;
    }
    if (!in_->readLine(line, endedByLineFeed)) {
        if (in_->stop() == ConsoleInput::Stop::lineTooLong) {
            FatalError error =
                FatalError::io(IoErrorKind::lineTooLong, kConsoleFileName, kLineTooLongCode);
            // The failed line has not been counted yet, hence the 1 added here and in the context.
            error.setAnswer(lineNumber_ + 1, {});
            error.setContext(concatenate("line ", lineNumber_ + 1, ", \"", question_,
                                         "\": longer than ", kLongestLine >> 20, " MiB"));
            throw error;
        }
        return false;
    }
    ++lineNumber_;
    // Without a line feed after it, a carriage return at the end of the input is kept as a
    // character of the answer.
    if (endedByLineFeed && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Only at the very start of the input: anywhere else those bytes are characters.
    if (std::exchange(atStart_, false) && line.starts_with(kByteOrderMark)) {
        line.erase(0, kByteOrderMark.size());
    }
    // Searched after the byte order mark is gone, so a Ctrl-Z right behind that mark still counts
    // as first on its line.
    if (const std::size_t mark = line.find(kEndOfInputMark); mark != std::string::npos) {
        if (mark == 0) {
            return false;
        }
        // "12", Ctrl-Z, "34" gives "12" now, and the next call returns false.
        line.resize(mark);
        inputEnded_ = true;
    }
    return true;
}

ScannedValue ListIo::nextValue(std::string& line) {
    endOpenLine();
    // The prompt must be visible before the wait for its answer, also through a pipe.
    out_->flush();
    for (;;) {
        if (!readLine(line)) {
            FatalError error = endOfInput();
            error.setAnswer(lineNumber_ + 1, {});
            error.setContext(concatenate("line ", lineNumber_ + 1, ", \"", question_,
                                         "\": the input ends before this answer"));
            throw error;
        }
        Read<ScannedValue> scanned = scanAnswer(line);
        if (!scanned) {
            // Must come before withLastAnswer, which quotes lastLine_.
            lastLine_ = line;
            throw withLastAnswer(consoleAnswerError(scanned.fault), faultReason(scanned.fault));
        }
        // A line without a value sends the loop on to the next one; readLine has counted it, so
        // line numbers match the input.
        if (scanned.value.form != ValueForm::needMoreInput) {
            return std::move(scanned.value);
        }
    }
}

template <class Shown>
void ListIo::record(const std::string& line, const ScannedValue& value, Shown shownValue) {
    std::string ignored = ignoredValues(std::string_view(line).substr(value.end));
    // Decided before the record is built, so a line that is not kept costs no copies.
    if (kept_ == Kept::withIgnoredValues && ignored.empty()) {
        return;
    }
    AnswerRecord answer;
    answer.question = question_;
    answer.line = line;
    answer.lineNumber = lineNumber_;
    // Called after listRead has stored the value, so a null answer shows what the target already
    // held.
    answer.value = shownValue();
    answer.null = !holdsValue(value.form);
    answer.ignored = std::move(ignored);
    log_->push_back(std::move(answer));
}

FatalError ListIo::withLastAnswer(FatalError error, std::string_view reason) const {
    error.setAnswer(lineNumber_, lastLine_);
    // Read back from the error because setAnswer has shortened and escaped it. The "..." below
    // depends on the length of lastLine_, since escapes can make the shown text longer than the
    // limit: a line of 250 bytes shows its first 200, then the dots.
    const std::string_view shown = error.answerText();
    error.setContext(concatenate("line ", lineNumber_, ", \"", question_, "\": \"", shown,
                                 lastLine_.size() > kMaxAnswerTextLength ? "...\" " : "\" ",
                                 reason));
    return error;
}

void ListIo::listRead(float& target) {
    std::string line;
    const ScannedValue value = nextValue(line);
    if (holdsValue(value.form)) {
        const Read<float> real = toReal(value);
        if (!real) {
            lastLine_ = line;
            throw withLastAnswer(consoleAnswerError(real.fault), faultReason(real.fault));
        }
        // Reached only after a successful conversion; an answer that throws leaves the target
        // unchanged.
        target = real.value;
    }
    if (log_ != nullptr) {
        record(line, value, [&target] { return shortest(target); });
    }
}

void ListIo::listRead(std::int32_t& target) {
    std::string line;
    const ScannedValue value = nextValue(line);
    if (holdsValue(value.form)) {
        const Read<std::int32_t> integer = toInteger(value);
        if (!integer) {
            lastLine_ = line;
            throw withLastAnswer(consoleAnswerError(integer.fault), faultReason(integer.fault));
        }
        target = integer.value;
        // Kept for an error of the value read, the only one a caller judges: the stage count.
        lastLine_ = line;
    }
    if (log_ != nullptr) {
        // Runs after the assignment above, so it shows the new value, or the old one for a null
        // answer.
        record(line, value, [&target] { return std::to_string(target); });
    }
}

}  // namespace sepflash
