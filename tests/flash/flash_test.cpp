/*
 * Drives solveFlash with feeds and ratios whose outcome can be worked out by hand: all vapor, all
 * liquid, no step taken, a ratio of one, a scaled feed, no convergence and no derivative. Most
 * results are compared bit for bit, so the expected values are formed with the same
 * single-precision operations as the flash. The vapor fraction V starts at 0.5, and the
 * compositions follow from the V at which the iteration ends.
 */
#include "flash/flash.hpp"

#include "flash/equilibrium_ratios.hpp"

#include <gtest/gtest.h>

#include "support/same_float.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

ComponentValues uniform(Real value) {
    ComponentValues values;
    values.fill(value);
    return values;
}

// The fractions add up to 1, and one component is absent, so a feed of zero is covered as well.
const ComponentValues kFeed = {0.0091f, 0.0f,    0.0016f, 0.3647f, 0.0967f, 0.0695f,
                               0.0144f, 0.0393f, 0.0144f, 0.0141f, 0.0433f, 0.3329f};

TEST(Flash, AllRatiosAboveOneGiveAllVapor) {
    ComponentValues ratios;
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        // The ratios run 1.5, 2.5, 3.5 and so on, all above one but all different.
        ratios[i] = Real(1.5f + static_cast<float>(i));
    }
    const FlashResult result = solveFlash(kComponentCount, kFeed, ratios, kFlashTolerance);
    // The first step lands above 1 and is held there; the second changes nothing.
    EXPECT_THAT(result.vaporFraction.value(), SameFloat(1.0f));
    EXPECT_EQ(result.iterationCount, 2);
    EXPECT_TRUE(result.converged);
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        // This is x = z / (1 + V (K - 1)) at V = 1, grouped so that its rounding matches to the
        // last bit.
        const Real x = kFeed[i] / (((ratios[i] - 1.0f) * 1.0f) + 1.0f);
        EXPECT_THAT(result.liquid[i].value(), SameFloat(x.value()));
        EXPECT_THAT(result.vapor[i].value(), SameFloat((ratios[i] * x).value()));
    }
}

TEST(Flash, AllRatiosBelowOneGiveAllLiquid) {
    const ComponentValues ratios = uniform(0.25f);
    // From V = 0.5 the sums are -0.75 / 0.625 = -1.2 and a slope of -1.44, so the first step goes
    // to 0.5 - 0.83 = -0.33 and is held at 0. The second step changes nothing.
    const FlashResult result = solveFlash(kComponentCount, kFeed, ratios, kFlashTolerance);
    EXPECT_THAT(result.vaporFraction.value(), SameFloat(0.0f));
    EXPECT_EQ(result.iterationCount, 2);
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        EXPECT_THAT(result.liquid[i].value(), SameFloat(kFeed[i].value()));
        EXPECT_THAT(result.vapor[i].value(), SameFloat((0.25f * kFeed[i]).value()));
    }
}

TEST(Flash, ToleranceOfOneHalfTakesNoStep) {
    ComponentValues ratios = uniform(3.0f);
    // The iteration ends before its first step, which lays bare the starting V. The denominator is
    // then 1 + 0.5 (3 - 1) = 2.
    const FlashResult result = solveFlash(kComponentCount, kFeed, ratios, 0.5f);
    EXPECT_EQ(result.iterationCount, 0);
    EXPECT_THAT(result.vaporFraction.value(), SameFloat(0.5f));
    // Compositions at V = 0.5: x = z / 2, y = 3 z / 2.
    EXPECT_THAT(result.liquid[3].value(), SameFloat((kFeed[3] / 2.0f).value()));
}

TEST(Flash, ARatioOfExactlyOneLeavesThatComponentAsFed) {
    ComponentValues ratios = computeEquilibriumRatios(500.0f, 75.0f);
    // With K = 1 the denominator is 1 whatever V is, so both phases keep the feed's fraction
    // exactly.
    ratios[indexOf(ComponentIndex::propane)] = 1.0f;
    const FlashResult result = solveFlash(kComponentCount, kFeed, ratios, kFlashTolerance);
    const std::size_t i = indexOf(ComponentIndex::propane);
    EXPECT_THAT(result.liquid[i].value(), SameFloat(kFeed[i].value()));
    EXPECT_THAT(result.vapor[i].value(), SameFloat(kFeed[i].value()));
    // Propane then adds nothing to either sum: the same V as without it.
    ComponentValues withoutPropane = kFeed;
    withoutPropane[i] = 0.0f;
    EXPECT_THAT(
        solveFlash(kComponentCount, withoutPropane, ratios, kFlashTolerance).vaporFraction.value(),
        SameFloat(result.vaporFraction.value()));
}

TEST(Flash, ScalingTheFeedByAPowerOfTwoScalesTheCompositionsOnly) {
    const ComponentValues ratios = computeEquilibriumRatios(500.0f, 75.0f);
    ComponentValues scaled;
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        // A factor of 4 changes only the exponents, so both sums scale without rounding and their
        // quotient, the Newton step, stays the same. A factor of 3 would round and could change V.
        scaled[i] = kFeed[i] * 4.0f;
    }
    const FlashResult plain = solveFlash(kComponentCount, kFeed, ratios, kFlashTolerance);
    const FlashResult result = solveFlash(kComponentCount, scaled, ratios, kFlashTolerance);
    EXPECT_THAT(result.vaporFraction.value(), SameFloat(plain.vaporFraction.value()));
    EXPECT_EQ(result.iterationCount, plain.iterationCount);
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        EXPECT_THAT(result.liquid[i].value(), SameFloat((plain.liquid[i] * 4.0f).value()));
        EXPECT_THAT(result.vapor[i].value(), SameFloat((plain.vapor[i] * 4.0f).value()));
    }
}

TEST(Flash, StopsAfterTwentyOneStepsWithoutReport) {
    // With a tolerance of 0 the last steps alternate between neighbouring singles and never
    // meet it: the 21st step ends the iteration and its V is the one used.
    const ComponentValues ratios = computeEquilibriumRatios(500.0f, 75.0f);
    const FlashResult result = solveFlash(kComponentCount, kFeed, ratios, 0.0f);
    EXPECT_EQ(result.iterationCount, kFlashIterationLimit + 1);
    // Running out of steps is told by this flag alone; nothing is thrown.
    EXPECT_FALSE(result.converged);
    EXPECT_NEAR(result.vaporFraction.value(), 0.3497f, 1e-4f);
}

TEST(Flash, NoDerivativeIsADivisionByZero) {
    // With all ratios at one, every K - 1 is 0; with a count of 0, nothing is summed. Either way
    // the derivative is 0 and the first step divides by it.
    for (const std::int32_t count : {kComponentCount, 0}) {
        SCOPED_TRACE(count);
        try {
            solveFlash(count, kFeed, uniform(1.0f), kFlashTolerance);
            ADD_FAILURE() << "no fault";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), 2100);
        }
    }
}

}  // namespace
}  // namespace sepflash
