#pragma once

// Small text helpers of the sweep's writers.

#include <string>
#include <string_view>

namespace sepflash {

// Returns the shortest decimal text that reads back as exactly v (std::to_chars), with a "."
// decimal point whatever the locale, in plain digits from 1e-4 up to 1e9 and with an exponent
// outside: 500 gives "500", 100000 gives "100000", 0.1f gives "0.1", 1.4662048f gives
// "1.4662048", 1e-10f gives "1e-10".
std::string shortestDecimal(float v);
// The same, appended to out.
void appendShortest(std::string& out, float v);

// Returns the parts one after another. Messages and markup are built with it rather than with
// chains of operator+, whose temporaries g++ 12 misjudges with a false -Wrestrict warning.
template <class... Parts>
std::string concat(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

}  // namespace sepflash
