#pragma once

// The record-format notation of the report lines, reduced to the items the report uses:
//   '(' item { ',' item } ')'   with item one of
//   'text'   the characters between the apostrophes; '' inside stands for one apostrophe
//   nX, X    n blanks (X alone is 1X)
//   Iw       an integer in w columns
//   Fw.d     a real in w columns, d of them after the decimal point
// Outside apostrophes blanks are ignored wherever they stand, even inside a descriptor, and
// lower case means upper case ("13x" is 13X). The format ends at its closing parenthesis:
// whatever follows it is not read, so formats may be stored back to back.
//
// The scanner is constexpr, so a constant format can be checked when it is compiled.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/line_end.hpp"

namespace sepflash {

enum class FormatItemKind {
    text,       // 'text': place the characters
    blanks,     // nX: place n blanks
    integer,    // Iw: a data descriptor for an integer value
    real,       // Fw.d: a data descriptor for a real value
    end,        // the closing parenthesis
    malformed,  // anything else; the cursor stays where the fault is
};

struct FormatItem {
    FormatItemKind kind = FormatItemKind::end;
    std::string_view text;  // text: between the apostrophes, doubled apostrophes as written
    int count = 0;          // blanks: n; integer and real: the width w
    int decimals = 0;       // real: d
};

// A cursor over one format text. The format must outlive the cursor.
class FormatCursor {
public:
    // Positions the cursor after the opening parenthesis (blanks before it are allowed); a
    // text that does not start with "(" gives a malformed item at once.
    constexpr explicit FormatCursor(std::string_view format) : format_(format) {
        skipBlanks();
        if (position_ < format_.size() && format_[position_] == '(') {
            ++position_;
            expectItem_ = true;
        } else {
            fault_ = true;
        }
    }

    // Returns the next item and moves past it. Once at the closing parenthesis or at a fault,
    // every further call returns that same end or malformed item.
    constexpr FormatItem next() {
        if (fault_) {
            return item(FormatItemKind::malformed);
        }
        if (atEnd_) {
            return item(FormatItemKind::end);
        }
        skipBlanks();
        if (position_ < format_.size() && format_[position_] == ')') {
            // "()" is an empty format; "(1X,)" leaves an item missing.
            if (expectItem_ && itemCount_ > 0) {
                return fail();
            }
            ++position_;
            atEnd_ = true;
            return item(FormatItemKind::end);
        }
        if (!expectItem_) {
            if (position_ >= format_.size() || format_[position_] != ',') {
                return fail();
            }
            ++position_;
            skipBlanks();
        }
        const FormatItem scanned = scanItem();
        if (scanned.kind == FormatItemKind::malformed) {
            return fail();
        }
        ++itemCount_;
        expectItem_ = false;
        return scanned;
    }

    // The offset in the format text reached so far.
    constexpr std::size_t position() const { return position_; }

private:
    static constexpr int kMaxNumber = 9999;

    static constexpr FormatItem item(FormatItemKind kind, int count = 0, int decimals = 0) {
        return {kind, {}, count, decimals};
    }

    constexpr FormatItem fail() {
        fault_ = true;
        return item(FormatItemKind::malformed);
    }

    constexpr void skipBlanks() {
        while (position_ < format_.size() && format_[position_] == ' ') {
            ++position_;
        }
    }

    // The character at the cursor, as a capital when it is a letter; 0 past the end.
    constexpr char peekUpper() const {
        if (position_ >= format_.size()) {
            return '\0';
        }
        const char c = format_[position_];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }

    // Reads a decimal number, blanks between its digits ignored; -1 when there is none or it
    // is out of range.
    constexpr int scanNumber() {
        skipBlanks();
        int value = -1;
        while (position_ < format_.size()) {
            const char c = format_[position_];
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
                if (value > kMaxNumber) {
                    return -1;
                }
                ++position_;
                skipBlanks();
            } else {
                break;
            }
        }
        return value;
    }

    constexpr FormatItem scanItem() {
        if (position_ < format_.size() && format_[position_] == '\'') {
            return scanText();
        }
        const int count = scanNumber();
        const char letter = peekUpper();
        if (letter == 'X') {
            ++position_;
            if (count == 0) {
                return item(FormatItemKind::malformed);
            }
            return item(FormatItemKind::blanks, count < 0 ? 1 : count);
        }
        // A number before I or F would be a repeat count, which these formats do not use.
        if (count >= 0 || (letter != 'I' && letter != 'F')) {
            return item(FormatItemKind::malformed);
        }
        ++position_;
        const int width = scanNumber();
        if (width < 1) {
            return item(FormatItemKind::malformed);
        }
        if (letter == 'I') {
            return item(FormatItemKind::integer, width);
        }
        skipBlanks();
        if (peekUpper() != '.') {
            return item(FormatItemKind::malformed);
        }
        ++position_;
        const int decimals = scanNumber();
        if (decimals < 0) {
            return item(FormatItemKind::malformed);
        }
        return item(FormatItemKind::real, width, decimals);
    }

    constexpr FormatItem scanText() {
        const std::size_t start = ++position_;
        while (position_ < format_.size()) {
            if (format_[position_] == '\'') {
                if (position_ + 1 < format_.size() && format_[position_ + 1] == '\'') {
                    position_ += 2;
                    continue;
                }
                const std::string_view text = format_.substr(start, position_ - start);
                ++position_;
                return {FormatItemKind::text, text, 0, 0};
            }
            ++position_;
        }
        return item(FormatItemKind::malformed);
    }

    std::string_view format_;
    std::size_t position_ = 0;
    int itemCount_ = 0;
    bool expectItem_ = false;
    bool atEnd_ = false;
    bool fault_ = false;
};

// The number of data descriptors of a format, or -1 when it is malformed.
constexpr int countDataDescriptors(std::string_view format) {
    FormatCursor cursor(format);
    int count = 0;
    for (;;) {
        const FormatItem item = cursor.next();
        switch (item.kind) {
            case FormatItemKind::integer:
            case FormatItemKind::real:
                ++count;
                break;
            case FormatItemKind::end:
                return count;
            case FormatItemKind::malformed:
                return -1;
            default:
                break;
        }
    }
}

// Not constexpr: a format that reaches one of these stops the compilation of its CompiledFormat.
void formatTakesAnotherNumberOfValues();
void formatIsMalformed();
void formatPlacesTooManyCharacters();

// The most characters a CompiledFormat's texts and blanks may place on one line.
inline constexpr std::size_t kCompiledFormatChars = 160;

// A constant format read once, when it is compiled: what its texts and blanks place before each
// of its DataCount data descriptors and after the last, and the descriptors themselves. A line
// written by it holds exactly what placeUpToData places through a cursor over the same text, but
// the text is not scanned again for every line. A format that is malformed, takes another number
// of values or places more than kCompiledFormatChars characters does not compile.
template <int DataCount>
class CompiledFormat {
public:
    consteval explicit CompiledFormat(std::string_view format) {
        FormatCursor cursor(format);
        std::size_t data = 0;
        for (;;) {
            const FormatItem item = cursor.next();
            switch (item.kind) {
                case FormatItemKind::text:
                    for (std::size_t i = 0; i < item.text.size(); ++i) {
                        place(item.text[i]);
                        // The scanner only lets an apostrophe stand inside a text as a pair.
                        if (item.text[i] == '\'') {
                            ++i;
                        }
                    }
                    break;
                case FormatItemKind::blanks:
                    for (int i = 0; i < item.count; ++i) {
                        place(' ');
                    }
                    break;
                case FormatItemKind::integer:
                case FormatItemKind::real:
                    if (data == DataCount) {
                        formatTakesAnotherNumberOfValues();
                    }
                    runEnds_[data] = size_;
                    descriptors_[data++] = item;
                    break;
                case FormatItemKind::end:
                    if (data != DataCount) {
                        formatTakesAnotherNumberOfValues();
                    }
                    // A record that places no character at all is written as one blank.
                    if (DataCount == 0 && size_ == 0) {
                        place(' ');
                    }
                    runEnds_[DataCount] = size_;
                    for (const char c : kLineEnd) {
                        place(c);
                    }
                    return;
                case FormatItemKind::malformed:
                    formatIsMalformed();
                    return;
            }
        }
    }

    // What the format places before descriptor i, or, for i = DataCount, after the last one.
    constexpr std::string_view run(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : runEnds_[i - 1];
        return {chars_.data() + start, runEnds_[i] - start};
    }
    // The last run and the line end after it, CR LF; for a format that places nothing, one
    // blank and the line end.
    constexpr std::string_view lastRunAndLineEnd() const {
        const std::size_t start = DataCount == 0 ? 0 : runEnds_[DataCount - 1];
        return {chars_.data() + start, size_ - start};
    }
    constexpr const FormatItem& descriptor(std::size_t i) const { return descriptors_[i]; }

private:
    constexpr void place(char c) {
        if (size_ == chars_.size()) {
            formatPlacesTooManyCharacters();
        }
        chars_[size_++] = c;
    }

    std::array<char, kCompiledFormatChars> chars_{};
    std::size_t size_ = 0;
    std::array<std::size_t, DataCount + 1> runEnds_{};
    std::array<FormatItem, DataCount> descriptors_{};
};

// Moves the cursor on, placing every text and nX item it passes at the end of the record,
// and returns the first item that places nothing: a data descriptor, the end or a fault.
FormatItem placeUpToData(FormatCursor& cursor, std::string& record);

}  // namespace sepflash
