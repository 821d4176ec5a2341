/*
 * Turns numbers and byte strings into text that CSV and JSON readers accept, either appended to
 * the caller's string or returned as a new one. Both number overloads go through one template, so
 * a float gets the shortest digits for float precision and a double those for its own. JSON
 * strings are first repaired to valid UTF-8 and then escaped byte by byte. The functions share no
 * state and can be called in any order.
 */
#include "report/data_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace sepflash {

namespace {

// Plain digits across the magnitudes of pressures and results, which read better in a table
// than "1e+05"; an exponent only far outside them.
template <class Floating>
void appendShortestOf(std::string& out, Floating v) {
    const Floating magnitude = std::fabs(v);
    // Zero needs its own test because it lies below 1e-4. A NaN fails every comparison and an
    // infinity the upper bound, so both take the general form.
    const bool plain =
        v == Floating(0) || (magnitude >= Floating(1e-4) && magnitude < Floating(1e9));
    // The longest plain text is 23 characters: a sign, "0.", three zeros and 17 digits, for a
    // double just above 1e-4. The error code is therefore not examined.
    std::array<char, 64> text;
    const auto result =
        plain ? std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed)
              : std::to_chars(text.data(), text.data() + text.size(), v);
    out.append(text.data(), result.ptr);
}

}  // namespace

void appendShortest(std::string& out, float v) {
    appendShortestOf(out, v);
}

void appendShortest(std::string& out, double v) {
    appendShortestOf(out, v);
}

std::string shortestDecimal(float v) {
    std::string text;
    appendShortest(text, v);
    return text;
}

std::string csvField(std::string_view text) {
    // Blanks alone cause no quoting. As an example, a"b has a quote, so it becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') {
            field += '"';
        }
        field += c;
    }
    field += '"';
    return field;
}

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0 when it starts none; then
// *invalid is how many bytes one replacement character stands for.
std::size_t validSequence(std::string_view text, std::size_t& invalid) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the range
    // tests would fail.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unconditionally, so text must not be empty.
    const unsigned char lead = at(0);
    invalid = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Only the second byte's range depends on the lead byte; later bytes use 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char lower = i == 1 ? low : 0x80;
        const unsigned char upper = i == 1 ? high : 0xBF;
        if (i >= text.size() || at(i) < lower || at(i) > upper) {
            // The i bytes before the failing one are replaced together, and the failing byte is
            // examined afresh. E2 82 41 fails at i = 2, so one U+FFFD covers E2 82 and the 41
            // survives as "A".
            invalid = i;
            return 0;
        }
    }
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each pass removes at least one byte, since invalid is never below 1, so the loop ends.
    while (!text.empty()) {
        std::size_t invalid = 0;
        const std::size_t length = validSequence(text, invalid);
        if (length > 0) {
            out += text.substr(0, length);
            text.remove_prefix(length);
        } else {
            out += kReplacement;
            text.remove_prefix(invalid);
        }
    }
    return out;
}

void appendJsonString(std::string& out, std::string_view given) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    // Repair comes before escaping; the bytes of multi-byte characters are all 0x80 or above, so
    // the loop below copies them unchanged.
    const std::string valid = validUtf8(given);
    const std::string_view text = valid;
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xFu];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace sepflash
