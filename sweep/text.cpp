#include "sweep/text.hpp"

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

}  // namespace sepflash
