#include "core/real.hpp"

#include <gtest/gtest.h>

#include <cfloat>

#include "support/same_float.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

std::uint16_t codeOf(auto&& operation) {
    try {
        operation();
    } catch (const FatalError& error) {
        EXPECT_EQ(error.status(), 0);
        return error.code();
    }
    return 0;
}

TEST(Real, NoFusedMultiplyAdd) {
    // With a = b = 1 + 2^-12, a*b - 1 is 2^-11 when the product is rounded first; a fused
    // multiply-add keeps the product's 2^-24 term.
    volatile float a = 1.0f + 0x1p-12f;
    volatile float b = a;
    const Real product = Real(a) * Real(b);
    EXPECT_THAT((product - 1.0f).value(), SameFloat(0x1p-11f));
}

TEST(Real, EachOperationRoundsToNearestEven) {
    // 2^24 + 1 lies halfway between two singles; the even one is 2^24.
    EXPECT_THAT((Real(16777216.0f) + 1.0f).value(), SameFloat(16777216.0f));
    EXPECT_THAT((Real(16777216.0f) + 3.0f).value(), SameFloat(16777220.0f));
}

TEST(Real, FaultsEndTheRunWithTheirCodes) {
    EXPECT_EQ(codeOf([] { return Real(1.0f) / 0.0f; }), 2100);
    EXPECT_EQ(codeOf([] { return Real(0.0f) / 0.0f; }), 2100);
    EXPECT_EQ(codeOf([] { return Real(FLT_MAX) * 2.0f; }), 2101);
    EXPECT_EQ(codeOf([] { return Real(FLT_MAX) + FLT_MAX; }), 2101);
    EXPECT_EQ(codeOf([] { return Real(-FLT_MAX) - FLT_MAX; }), 2101);
    EXPECT_EQ(codeOf([] { return Real(1e30f) / 1e-30f; }), 2101);
    EXPECT_EQ(codeOf([] { return pow(-2.0f, 0.5f); }), 2133);
    EXPECT_EQ(codeOf([] { return pow(0.0f, -2.45f); }), 2134);
    EXPECT_EQ(codeOf([] { return pow10(38.6f); }), 2101);
}

TEST(Real, ResultsBelowTheSmallestNormalBecomeZero) {
    EXPECT_THAT((Real(FLT_MIN) * 0.5f).value(), SameFloat(0.0f));
    EXPECT_THAT((Real(-FLT_MIN) / 3.0f).value(), SameFloat(0.0f));
    EXPECT_THAT((Real(1e-30f) * 1e-30f).value(), SameFloat(0.0f));
    EXPECT_THAT(Real(1e-40f).value(), SameFloat(0.0f));
    EXPECT_THAT(pow10(-40.0f).value(), SameFloat(0.0f));
    EXPECT_THAT((Real(FLT_MIN) * 1.0f).value(), SameFloat(FLT_MIN));
}

TEST(Real, PowersAreTheCorrectlyRoundedSingleValue) {
    EXPECT_THAT(pow(-3.0f, 0.0f).value(), SameFloat(1.0f));
    EXPECT_THAT(pow(0.0f, 0.0f).value(), SameFloat(1.0f));
    EXPECT_THAT(pow(0.0f, 2.0f).value(), SameFloat(0.0f));
    EXPECT_THAT(pow10(2.0f).value(), SameFloat(100.0f));
    EXPECT_THAT(pow10(-1.0f).value(), SameFloat(0.1f));
    EXPECT_THAT(pow(2.0f, 0.5f).value(), SameFloat(1.41421354f));
    // 10^38.5 is below the largest single value; 41.4^-2.45 from the density correction.
    EXPECT_THAT(pow10(38.5f).value(), SameFloat(3.16227766e38f));
    EXPECT_THAT(pow(41.4f, -2.45f).value(),
                SameFloat(static_cast<float>(std::pow(41.4000015258789, -2.4500000476837158))));
}

}  // namespace
}  // namespace sepflash
