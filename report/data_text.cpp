#include "report/data_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace sepflash {

void appendShortest(std::string& out, float v) {
    // Plain digits across the magnitudes of pressures and results, which read better in a
    // table than "1e+05"; an exponent only far outside them.
    const float magnitude = std::fabs(v);
    const bool plain = v == 0.0f || (magnitude >= 1e-4f && magnitude < 1e9f);
    std::array<char, 64> text;
    const auto result =
        plain ? std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed)
              : std::to_chars(text.data(), text.data() + text.size(), v);
    out.append(text.data(), result.ptr);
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
