#pragma once

// The text of the front ends' rows, tables and messages: numbers in their shortest exact form or
// in a fixed field, CSV fields, JSON strings, valid UTF-8, messages made of parts, and the line
// end of every record. The same text the library's report and console write, so that a figure a
// tool prints reads as the program printed it.

#include <string>
#include <string_view>

namespace sepflash {

// The parts one after another: the front ends' messages and markup are built with it rather than
// with chains of operator+, whose temporaries g++ 12 misjudges with a false -Wrestrict warning.
template <class... Parts>
std::string joinText(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

// Every record the tools write (CSV rows, JSON lines, tables) ends as the console's lines do,
// in CR LF, whatever the system.
inline constexpr std::string_view kRecordEnd = "\r\n";
// What an editor may put before the first line of a file saved as UTF-8: skipped first in a list
// of cases, as the case reader skips it.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A user's text with each control byte (below 0x20 but the tab, and DEL) written as \xNN: a
// name or an answer quoted in a message reaches a terminal, which must not take its escapes.
std::string escapedControls(std::string_view text);

// The shortest decimal that reads back as exactly v, in plain digits from 1e-4 up to 1e9 and
// with an exponent outside: 500 gives "500", 0.1f gives "0.1", 1e-10f gives "1e-10".
std::string shortestText(float v);
// The same, appended to out; for a double, the shortest that reads back as that double (figures
// converted to metric units).
void appendShortestText(std::string& out, float v);
void appendShortestText(std::string& out, double v);

// The field as RFC 4180 writes it: in double quotes, each quote doubled, when it holds a comma,
// a quote, a CR or an LF; as it is otherwise.
std::string csvText(std::string_view text);
// Appends text as a JSON string, quotes included; a byte that starts no valid UTF-8 sequence
// becomes U+FFFD, so that every line is valid JSON.
void appendJsonText(std::string& out, std::string_view text);
// The text with each invalid UTF-8 sequence replaced by U+FFFD; valid text comes back unchanged.
std::string validUtf8Text(std::string_view text);

// v in a field of w columns with d digits after the point, as the report edits its figures:
// 0.3647 in 8 and 5 gives "  .36470"; w asterisks when it does not fit.
std::string fixedFieldText(float v, int w, int d);

}  // namespace sepflash
