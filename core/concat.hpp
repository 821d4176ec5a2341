#pragma once

// Text made of parts, one after another, and text from a user's file made fit to be shown.

#include <string>
#include <string_view>

namespace sepflash {

// Returns the parts one after another. Messages and markup are built with it rather than with
// chains of operator+, whose temporaries g++ 12 misjudges with a false -Wrestrict warning.
template <class... Parts>
std::string concat(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

// The text with each control byte (below 0x20 but the tab, and DEL) written as \xNN, as C
// writes it: an answer quoted in a warning, a note or a cell reaches a terminal or a
// spreadsheet, and a case file must not send either its escapes. Other bytes stay as they are.
inline std::string withControlsEscaped(std::string_view text) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            shown += "\\x";
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 0xFu];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace sepflash
