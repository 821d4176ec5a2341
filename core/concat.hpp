#pragma once

// Text made of parts, one after another.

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

}  // namespace sepflash
