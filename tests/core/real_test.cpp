#include "core/real.hpp"

#include <gtest/gtest.h>

#include <cfloat>

#include "support/same_float.hpp"

namespace sepflash {
namespace {

using testing::describeFloat;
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
    EXPECT_THAT(pow(2.25f, 0.5f).value(), SameFloat(1.5f));
    EXPECT_THAT(pow(1.0f, -2.45f).value(), SameFloat(1.0f));
    // 10^38.5 is below the largest single value; 41.4^-2.45 from the density correction.
    EXPECT_THAT(pow10(38.5f).value(), SameFloat(3.16227766e38f));
    EXPECT_THAT(pow(41.4f, -2.45f).value(), SameFloat(0x1.ca26bep-14f));
}

// The hardest inputs of the two powers the method uses, from a run of tools/verify_powers over
// every single input: the two where the double power rounded once to single is a unit off, and
// those whose exact power lies closest to a halfway point between two singles (within 2^-54 to
// 2^-53 of the value). The expected singles are MPFR's correctly rounded values.
struct HardPower {
    float input;
    float power;
};
constexpr HardPower kHardPowersOfTen[] = {
    {-0x1.898cb8p-10f, 0x1.fe3bbp-1f},
    {-0x1.4d89c6p-25f, 0x1.fffffcp-1f},
    {0x1.fafecp+3f, 0x1.8c880cp+52f},
};
constexpr HardPower kHardDensityPowers[] = {
    {0x1.bfd524p-50f, 0x1.6fef26p+120f},  // the double power gives 0x1.6fef28p+120
    {0x1.374e7p-20f, 0x1.3d107ap+48f},    // the double power gives 0x1.3d107cp+48
    {0x1.691b08p-17f, 0x1.59e0fp+40f},
};

TEST(Real, PowersAreCorrectlyRoundedAtTheirHardestInputs) {
    for (const HardPower& c : kHardPowersOfTen) {
        SCOPED_TRACE(describeFloat(c.input));
        EXPECT_THAT(pow10(c.input).value(), SameFloat(c.power));
        EXPECT_THAT(pow(10.0f, c.input).value(), SameFloat(c.power));
    }
    for (const HardPower& c : kHardDensityPowers) {
        SCOPED_TRACE(describeFloat(c.input));
        EXPECT_THAT(pow(c.input, -2.45f).value(), SameFloat(c.power));
    }
}

TEST(Real, PowersAtTheEndsOfTheNormalSingles) {
    // The last inputs whose power is a normal single, and the next, whose power is not.
    EXPECT_THAT(pow10(-0x1.2f7030p+5f).value(), SameFloat(0x1.00001p-126f));
    EXPECT_THAT(pow10(-0x1.2f7032p+5f).value(), SameFloat(0.0f));
    EXPECT_THAT(pow10(0x1.344134p+5f).value(), SameFloat(0x1.ffff66p+127f));
    EXPECT_EQ(codeOf([] { return pow10(0x1.344136p+5f); }), 2101);
    EXPECT_THAT(pow(0x1.588cdap+51f, -2.45f).value(), SameFloat(0x1.000002p-126f));
    EXPECT_THAT(pow(0x1.588cdcp+51f, -2.45f).value(), SameFloat(0.0f));
    EXPECT_THAT(pow(0x1.b01088p-53f, -2.45f).value(), SameFloat(0x1.fffffcp+127f));
    EXPECT_EQ(codeOf([] { return pow(0x1.b01086p-53f, -2.45f); }), 2101);
}

// Far outside the range: below it a power is 0, as every result below the smallest normal is,
// however far below (K-values near absolute zero reach it); above it, an overflow. A power of
// exactly the smallest normal is a normal value and is kept.
TEST(Real, PowersFarOutsideTheRangeAndAtItsEdge) {
    EXPECT_THAT(pow10(-100.0f).value(), SameFloat(0.0f));
    EXPECT_THAT(pow10(-1e30f).value(), SameFloat(0.0f));
    EXPECT_EQ(codeOf([] { return pow10(1000.0f); }), 2101);
    EXPECT_EQ(codeOf([] { return pow(1e-30f, -2.45f); }), 2101);
    EXPECT_THAT(pow(2.0f, -126.0f).value(), SameFloat(0x1p-126f));
    EXPECT_THAT(pow(2.0f, -127.0f).value(), SameFloat(0.0f));
}

TEST(Real, ExactPowersHalfwayBetweenSinglesRoundToEven) {
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 and 66049^1.5 = 257^3 = 16974593 lie halfway and go
    // down to the even single; 67081^1.5 = 259^3 = 17373979 goes up.
    EXPECT_THAT(pow(0x1.001p+0f, 2.0f).value(), SameFloat(0x1.002p+0f));
    EXPECT_THAT(pow(66049.0f, 1.5f).value(), SameFloat(16974592.0f));
    EXPECT_THAT(pow(67081.0f, 1.5f).value(), SameFloat(17373980.0f));
}

}  // namespace
}  // namespace sepflash
