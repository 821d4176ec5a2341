#pragma once

// First stage of reading an answer: find the first value on an answer line and say what kind
// of value it is. Pure: no streams, no exceptions.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/answer_fault.hpp"

namespace sepflash {

enum class ValueForm {
    plain,          // a run of characters up to a blank, tab, comma, slash or the line's end
    quoted,         // 'text', with '' standing for one apostrophe
    parenthesised,  // (text), blanks and tabs inside dropped
    null,           // a comma, or r* alone: the target keeps its value
    endOfAnswer,    // a slash: the target keeps its value
    needMoreInput,  // only blanks and tabs: the value is on a later line
};

struct ScannedValue {
    ValueForm form = ValueForm::needMoreInput;
    std::string text;  // the value text of a plain, quoted or parenthesised value
    // Where the rest of the line, which the answer does not read, begins: past the value, its
    // closing quote or parenthesis, the comma of a null value or the asterisk of r* alone; the
    // line's end after a slash, since whatever follows a slash is meant to be passed over.
    std::size_t end = 0;

    friend bool operator==(const ScannedValue&, const ScannedValue&) = default;
};

// Returns the first value of the line. A repeat count r* before the value is checked with the
// integer rules and then dropped, since one target takes one value: "2*0.7" gives the plain
// text "0.7". Whatever follows the value is not looked at. An unclosed quote or parenthesis runs
// to the end of the line.
Read<ScannedValue> scanAnswer(std::string_view line);

}  // namespace sepflash
