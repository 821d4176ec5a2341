#pragma once

// CSV as RFC 4180 has it, for the files the studies read (a fit's tests, an uncertainty study's
// inputs and correlations): fields between commas, records between line ends (CR LF, LF or CR), a
// field in double quotes holding commas, line ends and doubled quotes; and the texts their messages
// quote.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/concat.hpp"
#include "core/fatal_error.hpp"

namespace sepflash::csv {

struct CsvField {
    std::string text;
    std::int32_t line = 0;  // where the field starts
};

struct CsvProblem {
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::string text;
};

class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next record that is not a blank line; false after the last. A malformed quote is a
    // problem, and ends the reading.
    bool next(std::vector<CsvField>& record, std::int32_t& line,
              std::optional<CsvProblem>& problem) {
        for (;;) {
            if (at_ >= text_.size()) {
                return false;
            }
            record.clear();
            line = line_;
            bool quotedAny = false;
            for (;;) {
                CsvField& field = record.emplace_back();
                field.line = line_;
                const auto column = static_cast<std::int32_t>(record.size());
                if (at_ < text_.size() && text_[at_] == '"') {
                    quotedAny = true;
                    if (!quoted(field, column, problem)) {
                        return false;
                    }
                } else if (!plain(field, column, problem)) {
                    return false;
                }
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                    continue;
                }
                endLine();
                break;
            }
            if (record.size() == 1 && record[0].text.empty() && !quotedAny) {
                continue;  // a blank line
            }
            return true;
        }
    }

private:
    bool isLineEnd(char c) const { return c == '\n' || c == '\r'; }

    // Past a line end, which may be CR LF, LF or CR alone.
    void endLine() {
        if (at_ < text_.size() && text_[at_] == '\r') {
            ++at_;
        }
        if (at_ < text_.size() && text_[at_] == '\n') {
            ++at_;
        }
        ++line_;
    }

    bool plain(CsvField& field, std::int32_t column, std::optional<CsvProblem>& problem) {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && !isLineEnd(text_[at_])) {
            if (text_[at_] == '"') {
                problem = CsvProblem{line_, column,
                                     "a double quote inside a field that does not start with one"};
                return false;
            }
            ++at_;
        }
        field.text = text_.substr(start, at_ - start);
        return true;
    }

    bool quoted(CsvField& field, std::int32_t column, std::optional<CsvProblem>& problem) {
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) {
                problem = CsvProblem{field.line, column, "a quoted field is not closed"};
                return false;
            }
            const char c = text_[at_];
            if (c == '"') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    field.text += '"';
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            if (c == '\n' || (c == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n'))) {
                ++line_;
            }
            field.text += c;
            ++at_;
        }
        if (at_ < text_.size() && text_[at_] != ',' && !isLineEnd(text_[at_])) {
            problem = CsvProblem{line_, column, "text follows the closing double quote"};
            return false;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::int32_t line_ = 1;
};

inline std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A cell's text as a message quotes it: cut to kMaxAnswerTextLength bytes, short of a character
// the cut would split, and marked as cut. A line may run to kLongestLine; its message is read.
inline std::string shown(std::string_view text) {
    if (text.size() <= kMaxAnswerTextLength) {
        return std::string(text);
    }
    std::size_t cut = kMaxAnswerTextLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return concat(text.substr(0, cut), "...");
}

}  // namespace sepflash::csv
