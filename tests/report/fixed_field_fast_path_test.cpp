// The fast path of F editing must give the decimal expansion's characters for every value, or
// the report and the sweep table would drift from the editing rules. Where a second way of
// editing could go wrong: ties of the decimal expansion at the retained digit, carries that add
// a digit, the 7-digit limit, fields too narrow, the edges of the fast range (handed to the
// expansion), and whatever random floats hit.

#include "report/fixed_editing.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/same_float.hpp"

namespace sepflash {
namespace {

using testing::describeFloat;

std::string appended(float v, int w, int d) {
    std::string out = "x";  // appendFixedField must keep what is there
    appendFixedField(out, v, w, d);
    return out.substr(1);
}

// Returns the number of mismatches, reporting the first few.
int compareAll(const std::vector<float>& values, const std::vector<int>& widths) {
    int mismatches = 0;
    for (float v : values) {
        for (int d = 0; d <= 7; ++d) {
            for (int w : widths) {
                const std::string expected = formatFixedFieldByExpansion(v, w, d);
                const std::string actual = appended(v, w, d);
                if (actual != expected && ++mismatches <= 10) {
                    ADD_FAILURE() << describeFloat(v) << " in F" << w << "." << d << ": \""
                                  << actual << "\", the expansion gives \"" << expected << "\"";
                }
            }
        }
    }
    return mismatches;
}

void addNeighbours(std::vector<float>& values, float v, int steps) {
    float below = v;
    float above = v;
    values.push_back(v);
    for (int i = 0; i < steps; ++i) {
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
        values.push_back(below);
        values.push_back(above);
    }
}

TEST(FixedFieldFastPath, ExamplesAndEdgesGiveTheExpansionsField) {
    struct Case {
        float v;
        int w;
        int d;
        std::string_view field;
    };
    const Case cases[] = {
        {0.125f, 5, 2, "  .13"},
        {2.5f, 5, 0, "   3."},
        {123456.78f, 10, 2, " 123456.80"},
        {0.3647f, 8, 5, "  .36470"},
        {0.3f, 5, 0, "   0."},
        {-0.000001f, 8, 5, "  .00000"},
        {100.0f, 8, 5, "********"},
        {0.0f, 6, 4, " .0000"},
        {-0.0f, 3, 0, " 0."},
        {-1.5f, 5, 1, " -1.5"},
        {9.99995f, 8, 4, " 10.0000"},
        {0.6f, 2, 0, "1."},
        {1.46620476f, 11, 4, "     1.4662"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describeFloat(c.v));
        EXPECT_EQ(appended(c.v, c.w, c.d), formatFixedFieldByExpansion(c.v, c.w, c.d));
        EXPECT_EQ(appended(c.v, c.w, c.d), c.field);
    }
}

TEST(FixedFieldFastPath, SameAsTheExpansionAtTiesCarriesAndRangeEdges) {
    std::vector<float> values;
    // The floats nearest to each half-way point k + 1/2 in the d-th place, where the rounding
    // rule decides the digit.
    for (int d = 0; d <= 7; ++d) {
        for (double k : {0.0, 1.0, 4.0, 9.0, 12.0, 99.0, 1234.0, 46620.0, 999999.0}) {
            addNeighbours(values, static_cast<float>((k + 0.5) / std::pow(10.0, d)), 3);
        }
    }
    // Powers of ten and their neighbours: a new integer digit, the 7-digit limit.
    for (int p = -8; p <= 13; ++p) {
        addNeighbours(values, static_cast<float>(std::pow(10.0, p)), 3);
    }
    // The edges of the fast range, the extremes, the smallest values.
    for (float v : {std::ldexp(1.0f, -17), std::ldexp(1.0f, -16), 1e12f, 9.9999e11f,
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min()}) {
        addNeighbours(values, v, 2);
    }
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(-values[i]);
    }
    values.push_back(std::numeric_limits<float>::infinity());
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(compareAll(values, {1, 2, 5, 8, 11, 20}), 0);
}

TEST(FixedFieldFastPath, SameAsTheExpansionOnRandomFloats) {
    std::mt19937 random(20260101);
    std::vector<float> values;
    // Any bit pattern, and values spread over the magnitudes the table meets.
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<double> exponent(-6.0, 12.0);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::bit_cast<float>(bits(random)));
        values.push_back(static_cast<float>(std::pow(10.0, exponent(random))));
    }
    EXPECT_EQ(compareAll(values, {8, 11}), 0);
}

// Every 61st float from 1 to 2, where the formation volume factor lies, in its own column.
TEST(FixedFieldFastPath, SameAsTheExpansionAcrossTheFormationVolumeFactors) {
    int mismatches = 0;
    for (auto b = std::bit_cast<std::uint32_t>(1.0f); b < std::bit_cast<std::uint32_t>(2.0f);
         b += 61) {
        const float v = std::bit_cast<float>(b);
        if (appended(v, 11, 4) != formatFixedFieldByExpansion(v, 11, 4) && ++mismatches <= 10) {
            ADD_FAILURE() << describeFloat(v);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace sepflash
