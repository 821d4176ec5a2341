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
    const bool plain =
        v == Floating(0) || (magnitude >= Floating(1e-4) && magnitude < Floating(1e9));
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

void appendJsonString(std::string& out, std::string_view text) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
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
