#pragma once

// Exact comparison of single-precision values: same bits, and a failure prints both values with
// nine significant digits and as hexadecimal floats. EXPECT_FLOAT_EQ would allow 4 ULP.

#include <gmock/gmock.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sepflash::testing {

inline std::string describeFloat(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (%a)", static_cast<double>(v), static_cast<double>(v));
    return text;
}

MATCHER_P(SameFloat, expected, "is " + describeFloat(expected)) {
    *result_listener << "which is " << describeFloat(arg);
    return std::bit_cast<std::uint32_t>(static_cast<float>(arg))
           == std::bit_cast<std::uint32_t>(static_cast<float>(expected));
}

// The value to the four significant figures a worked example gives, e.g. "14.54".
inline std::string fourFigures(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    return text;
}

}  // namespace sepflash::testing
