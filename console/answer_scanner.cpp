#include "console/answer_scanner.hpp"

#include <cstddef>

#include "console/answer_convert.hpp"

namespace sepflash {

namespace {

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters that end a plain value, and that, met right after r*, make the value null.
constexpr bool endsValue(char c) {
    return isBlank(c) || c == ',' || c == '/';
}

Read<ScannedValue> found(ValueForm form, std::size_t end, std::string text = {}) {
    return Read<ScannedValue>{ScannedValue{form, std::move(text), end}};
}

// From just after the opening apostrophe to the next single apostrophe.
Read<ScannedValue> scanQuoted(std::string_view line, std::size_t pos) {
    std::string text;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c != '\'') {
            text += c;
        } else if (pos < line.size() && line[pos] == '\'') {
            text += '\'';
            ++pos;
        } else {
            break;
        }
    }
    return found(ValueForm::quoted, pos, std::move(text));
}

// From just after the opening parenthesis to the closing one.
Read<ScannedValue> scanParenthesised(std::string_view line, std::size_t pos) {
    std::string text;
    for (; pos < line.size() && line[pos] != ')'; ++pos) {
        const char c = line[pos];
        if (c == '*') {
            return refuse<ScannedValue>(AnswerFault::asteriskInParentheses);
        }
        if (!isBlank(c)) {
            text += c;
        }
    }
    return found(ValueForm::parenthesised, pos < line.size() ? pos + 1 : pos, std::move(text));
}

}  // namespace

Read<ScannedValue> scanAnswer(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) {
        ++pos;
    }
    if (pos == line.size()) {
        return found(ValueForm::needMoreInput, pos);
    }
    if (line[pos] == ',') {
        return found(ValueForm::null, pos + 1);
    }
    if (line[pos] == '/') {
        return found(ValueForm::endOfAnswer, line.size());
    }

    bool repeatCounted = false;
    for (;;) {
        // An apostrophe or a parenthesis is special only where a value begins: at the start,
        // or right after r*.
        if (line[pos] == '\'') {
            return scanQuoted(line, pos + 1);
        }
        if (line[pos] == '(') {
            return scanParenthesised(line, pos + 1);
        }
        const std::size_t start = pos;
        while (pos < line.size() && !endsValue(line[pos]) && line[pos] != '*') {
            ++pos;
        }
        const std::string_view text = line.substr(start, pos - start);
        if (pos == line.size() || line[pos] != '*') {
            return found(ValueForm::plain, pos, std::string(text));
        }
        // The count is checked as soon as its asterisk is met, so in x*3*4 the bad count is
        // seen before the second asterisk.
        if (repeatCounted) {
            return refuse<ScannedValue>(AnswerFault::secondRepeatCount);
        }
        if (text.empty() || !toInteger(text)) {
            return refuse<ScannedValue>(AnswerFault::badRepeatCount);
        }
        repeatCounted = true;
        ++pos;
        if (pos == line.size() || endsValue(line[pos])) {
            return found(ValueForm::null, pos);
        }
    }
}

}  // namespace sepflash
