#pragma once

// Values as text for other programs to read: the shortest decimal that reads back as the exact
// single, CSV fields (RFC 4180) and JSON strings. No locale: the decimal point is always ".".

#include <string>
#include <string_view>

namespace sepflash {

// Returns the shortest decimal text that reads back as exactly v (std::to_chars), in plain
// digits from 1e-4 up to 1e9 and with an exponent outside: 500 gives "500", 100000 gives
// "100000", 0.1f gives "0.1", 1.4662048f gives "1.4662048", 1e-10f gives "1e-10". Every text is
// also a JSON number, except for an infinity or a NaN.
std::string shortestDecimal(float v);
// The same, appended to out.
void appendShortest(std::string& out, float v);
// The shortest decimal that reads back as exactly the double v, in plain digits over the same
// range: for figures converted in double, such as metric units.
void appendShortest(std::string& out, double v);

// Returns the field as RFC 4180 writes it: in double quotes, each quote doubled, when it holds
// a comma, a quote, a CR or an LF; as it is otherwise.
std::string csvField(std::string_view text);

// Appends text as a JSON string, quotes included, escaping what JSON requires. A byte that
// starts no valid UTF-8 sequence (a Latin-1 letter of a path or an answer) becomes U+FFFD, so
// that every line is valid JSON.
void appendJsonString(std::string& out, std::string_view text);

// The text with each invalid UTF-8 sequence replaced by U+FFFD, as Unicode's "maximal subpart"
// practice (and Python's errors="replace") replaces it; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

}  // namespace sepflash
