/*
 * Checks the editing of numbers into fixed-width report fields, reals with d decimals and integers
 * without. Two tables give the exact characters expected, and further tests cover infinities, NaN
 * and unusable widths. A last test edits random reals, reads the fields back and bounds the error.
 * Fields are right-justified, a magnitude below 1 has no zero before the point, and a number that
 * does not fit fills its field with asterisks.
 */
#include "report/fixed_editing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace sepflash {
namespace {

struct RealCase {
    // The literal is first rounded to a float, and that float is what gets edited: 0.005f lies
    // just below 0.005 and gives .00, while 0.025f lies just above 0.025 and gives .03. True ties
    // such as 0.125f round away from zero.
    float value;
    int w;
    // Digits past the seventh significant one print as zeros whatever d asks for: 123456.78f in
    // F10.2 gives 123456.80.
    int d;
    std::string_view field;
};

struct IntegerCase {
    std::int32_t value;
    int w;
    std::string_view field;
};

// Made by fixed_editing_oracle.py beside this file, which edits with exact rationals and
// shares nothing with the code under test; regenerate the rows only from that script.
constexpr RealCase kRealCases[] = {
    {0.12345f, 8, 5, "  .12345"},
    {0.0f, 8, 5, "  .00000"},
    {-0.000001f, 8, 5, "  .00000"},
    {0.000006f, 8, 5, "  .00001"},
    {-0.5f, 8, 5, " -.50000"},
    {1.0f, 8, 5, " 1.00000"},
    {100.0f, 8, 5, "********"},
    {0.3647f, 8, 5, "  .36470"},
    {1234.567f, 8, 2, " 1234.57"},
    {5.0f, 8, 2, "    5.00"},
    {9.999f, 8, 2, "   10.00"},
    {-12.5f, 8, 2, "  -12.50"},
    {99999.99f, 8, 2, "99999.99"},
    {100000.0f, 8, 2, "********"},
    {0.125f, 5, 2, "  .13"},
    {35.1234f, 5, 2, "35.12"},
    {100.0f, 5, 2, "*****"},
    {-20.0f, 6, 2, "-20.00"},
    {-40.0f, 6, 2, "-40.00"},
    {-100.0f, 6, 2, "******"},
    {-99.99f, 6, 2, "-99.99"},
    {0.6543f, 8, 4, "   .6543"},
    {1.2345f, 8, 4, "  1.2345"},
    {612.3456f, 8, 1, "   612.3"},
    {1234.56f, 8, 1, "  1234.6"},
    {0.3f, 5, 0, "   0."},
    {2.5f, 5, 0, "   3."},
    {123456.78f, 10, 2, " 123456.80"},
    {0.375f, 5, 2, "  .38"},
    {-0.125f, 5, 2, " -.13"},
    {-2.5f, 5, 0, "  -3."},
    {0.5f, 3, 0, " 1."},
    {1.5f, 3, 0, " 2."},
    {0.005f, 5, 2, "  .00"},
    {0.015f, 5, 2, "  .01"},
    {0.025f, 5, 2, "  .03"},
    {-0.005f, 5, 2, "  .00"},
    {0.999996f, 8, 5, " 1.00000"},
    {99.995f, 5, 2, "*****"},
    {99999.99609375f, 8, 2, "********"},
    {9.96f, 3, 1, "***"},
    {0.1f, 12, 10, " .1000000000"},
    {0.33333334f, 12, 10, " .3333333000"},
    {1234.5678f, 12, 6, " 1234.568000"},
    {123456789.0f, 12, 1, " 123456800.0"},
    {16777216.0f, 11, 1, " 16777220.0"},
    {0.99999997f, 10, 8, " .99999990"},
    {-0.0f, 8, 5, "  .00000"},
    {-0.0f, 5, 0, "   0."},
    {-0.4f, 5, 0, "   0."},
    {1e-30f, 8, 5, "  .00000"},
    {-1e-30f, 8, 2, "     .00"},
    {-0.5f, 3, 1, "-.5"},
    {-0.5f, 2, 1, "**"},
    {0.5f, 2, 1, ".5"},
    {1.0f, 2, 1, "**"},
    {1.0f, 3, 1, "1.0"},
    {-1.0f, 4, 1, "-1.0"},
    {-1.0f, 3, 1, "***"},
    {3.4028235e38f, 8, 2, "********"},
    {3.4028235e38f, 42, 1, " 340282300000000000000000000000000000000.0"},
    {1e10f, 12, 1, "************"},
    {1e10f, 14, 1, " 10000000000.0"},
};
// The sign takes a position of its own, so INT32_MIN needs 11 and fills a width of 10 with
// asterisks. Its magnitude, 2147483648, does not fit in an int32_t, so it cannot simply be negated
// in that type.
constexpr IntegerCase kIntegerCases[] = {
    {1, 2, " 1"},
    {10, 2, "10"},
    {-5, 2, "-5"},
    {100, 2, "**"},
    {0, 2, " 0"},
    {-10, 2, "**"},
    {7, 1, "7"},
    {-1, 1, "*"},
    {2147483647, 10, "2147483647"},
    {INT32_MIN, 11, "-2147483648"},
    {INT32_MIN, 10, "**********"},
    {INT32_MIN, 12, " -2147483648"},
};

TEST(ReportEditing, RealsEditAsTheExactRulesGive) {
    for (const auto& c : kRealCases) {
        // Hexfloat shows the exact float, which a rounded decimal could hide near a tie.
        SCOPED_TRACE(::testing::Message()
                     << std::hexfloat << c.value << " in F" << c.w << "." << c.d);
        EXPECT_EQ(formatFixedField(c.value, c.w, c.d), c.field);
    }
}

TEST(ReportEditing, IntegersEditAsTheExactRulesGive) {
    for (const auto& c : kIntegerCases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in I" << c.w);
        EXPECT_EQ(formatIntegerField(c.value, c.w), c.field);
    }
}

TEST(ReportEditing, ValuesThatAreNotFiniteFillTheFieldWithAsterisks) {
    EXPECT_EQ(formatFixedField(INFINITY, 8, 2), "********");
    EXPECT_EQ(formatFixedField(-INFINITY, 5, 2), "*****");
    EXPECT_EQ(formatFixedField(NAN, 6, 2), "******");
}

// An unusable width or decimal count gives no characters at all, not asterisks, and appending
// leaves the text already there as it was.
TEST(ReportEditing, AFieldOfNoWidthOrOfNegativeDecimalsIsEmpty) {
    for (const int w : {0, -1}) {
        EXPECT_EQ(formatFixedField(1.5f, w, 1), "");
        EXPECT_EQ(formatFixedFieldByExpansion(1.5f, w, 1), "");
        EXPECT_EQ(formatIntegerField(7, w), "");
        std::string appended = "x";
        appendFixedField(appended, 1.5f, w, 1);
        EXPECT_EQ(appended, "x");
    }
    EXPECT_EQ(formatFixedField(1.5f, 8, -1), "");
}

// Within 7 significant digits the field, read back, is the value to within half a unit of its
// last place (a little more when the 16-digit expansion itself rounded up to the tie).
TEST(ReportEditing, FieldReadBackLiesWithinHalfAUnitOfTheLastPlace) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
    std::uniform_int_distribution<int> exponent(-6, 5);
    std::uniform_int_distribution<int> decimals(0, 6);
    for (int i = 0; i < 20000; ++i) {
        const int d = decimals(random);
        const float scale = std::pow(10.0f, static_cast<float>(exponent(random)));
        const float v = ((i % 2) != 0 ? -1.0f : 1.0f) * mantissa(random) * scale;
        const double magnitude = std::fabs(static_cast<double>(v));
        // Digits before the point: 1234.5 has log10 of about 3.09, hence 4. Magnitudes below 1
        // count 0, as no leading zero is printed.
        const int integerDigits = magnitude < 1.0 ? 0 : static_cast<int>(std::log10(magnitude)) + 1;
        // Past seven digits the zeros that fill the field can cost more than half a unit:
        // 123456.78 in F10.2 is off by 0.02, not at most 0.005.
        if (integerDigits + d > kRealSignificantDigits) {
            continue;
        }
        // Seven digits, a carry, the point and a sign stay well within 16 characters, so no field
        // here turns into asterisks.
        const std::string field = formatFixedField(v, 16, d);
        SCOPED_TRACE(::testing::Message()
                     << std::hexfloat << v << " in F16." << d << ": " << field);
        ASSERT_EQ(field.size(), 16u);
        const double readBack = std::strtod(field.c_str(), nullptr);
        const double halfUnit = 0.5 * std::pow(10.0, -d);
        EXPECT_LE(std::fabs(readBack - static_cast<double>(v)), halfUnit * (1.0 + 1e-9));
        // Negative zero also compares equal to 0.0, so a field such as -.00 would get here and
        // fail: a value rounded to zero must lose its sign.
        if (readBack == 0.0) {
            EXPECT_EQ(field.find('-'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace sepflash
