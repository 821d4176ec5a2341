/*
 * Exercises liquidDensity mainly through relations its result must satisfy, not fixed figures. At
 * 0 psia and 60 deg F it must agree with a small recomputation that has no pressure or temperature
 * correction. Other tests change one input of a shared feed and compare the two densities. The
 * last test passes compositions that have no usable density and expects a FatalError with a given
 * code.
 */
#include "flash/liquid_density.hpp"

#include <gtest/gtest.h>

#include "support/same_float.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// Mole fractions in component order: three non-hydrocarbons, then methane up to heptanes plus.
// They sum to 1.
const ComponentValues kFeed = {0.0091f, 0.0f,    0.0016f, 0.3647f, 0.0967f, 0.0695f,
                               0.0144f, 0.0393f, 0.0144f, 0.0141f, 0.0433f, 0.3329f};
constexpr Real kPlusWeight = 218.0f;
constexpr Real kPlusGravity = 0.8515f;

Real density(const ComponentValues& x, Real p, Real t) {
    return liquidDensity(x, p, t, kPlusWeight, kPlusGravity);
}

// The same method without its pressure and temperature corrections, for the identities below.
Real propanePlusDensity(const ComponentValues& x) {
    // Density is total weight over total volume. For 0.25 hexanes and 0.75 heptanes plus, w3 is
    // 21.544 + 163.5 = 185.044 and u3 is 0.5204 + 3.0789 = 3.5993, which gives 51.41.
    Real w3 = 0.0f;
    Real u3 = 0.0f;
    const ComponentValues m = {0.0f,    0.0f,    0.0f,   16.043f, 30.07f,  44.097f,
                               58.123f, 58.123f, 72.15f, 72.15f,  86.177f, kPlusWeight};
    const ComponentValues d = {0.0f,    0.0f,    0.0f,    0.0f,   0.0f,  31.618f,
                               35.103f, 36.422f, 38.959f, 39.36f, 41.4f, 62.365f * kPlusGravity};
    // The loop starts at propane, index 5, because the entries of d below it are 0 and must not
    // become divisors.
    for (std::size_t i = 5; i < 12; ++i) {
        w3 = (m[i] * x[i]) + w3;
        u3 = ((m[i] * x[i]) / d[i]) + u3;
    }
    return w3 / u3;
}

TEST(LiquidDensity, NoCorrectionAtZeroPressureAndSixtyDegrees) {
    // At 60 deg F the temperature correction is 0; at 0 psia the pressure correction is too.
    ComponentValues heavy{};
    heavy[indexOf(ComponentIndex::hexanes)] = 0.25f;
    heavy[indexOf(ComponentIndex::heptanesPlus)] = 0.75f;
    EXPECT_THAT(density(heavy, 0.0f, 60.0f).value(), SameFloat(propanePlusDensity(heavy).value()));
}

TEST(LiquidDensity, HeptanesPlusAloneHasItsOwnDensity) {
    ComponentValues plus{};
    plus[indexOf(ComponentIndex::heptanesPlus)] = 1.0f;
    EXPECT_NEAR(density(plus, 0.0f, 60.0f).value(), (62.365f * kPlusGravity).value(), 1e-4f);
}

TEST(LiquidDensity, TemperatureAndPressureCorrectionsActAlone) {
    const Real atSixty = density(kFeed, 4000.0f, 60.0f);
    const Real atZeroPressure = density(kFeed, 0.0f, 220.0f);
    const Real base = density(kFeed, 0.0f, 60.0f);
    EXPECT_GT(atSixty.value(), base.value());         // compressed
    EXPECT_LT(atZeroPressure.value(), base.value());  // expanded
}

TEST(LiquidDensity, NonHydrocarbonsTakeNoPart) {
    ComponentValues withInerts = kFeed;
    withInerts[indexOf(ComponentIndex::carbonDioxide)] = 0.5f;
    withInerts[indexOf(ComponentIndex::hydrogenSulfide)] = 0.25f;
    withInerts[indexOf(ComponentIndex::nitrogen)] = 0.125f;
    // The replaced fractions raise the sum to about 1.86, yet the density must stay the same: they
    // are neither weighed nor used to normalise the others.
    EXPECT_THAT(density(withInerts, 4000.0f, 220.0f).value(),
                SameFloat(density(kFeed, 4000.0f, 220.0f).value()));
}

TEST(LiquidDensity, ScalingTheFractionsChangesOnlyRounding) {
    ComponentValues scaled;
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        scaled[i] = kFeed[i] * 3.0f;
    }
    // Weight and volume both grow by the factor 3, which cancels in their ratio. The products
    // themselves round, hence a tolerance instead of SameFloat.
    EXPECT_NEAR(density(scaled, 4000.0f, 220.0f).value(), density(kFeed, 4000.0f, 220.0f).value(),
                1e-4f);
}

TEST(LiquidDensity, FaultsOfTheComposition) {
    ComponentValues methaneOnly{};
    methaneOnly[indexOf(ComponentIndex::methane)] = 1.0f;
    ComponentValues lightOnly{};
    lightOnly[indexOf(ComponentIndex::methane)] = 0.5f;
    lightOnly[indexOf(ComponentIndex::ethane)] = 0.5f;
    ComponentValues methaneRich{};
    // By weight methane dominates here: 0.97 * 16.043 = 15.56 against 0.03 * 218 = 6.54 for
    // heptanes plus.
    methaneRich[indexOf(ComponentIndex::methane)] = 0.97f;
    methaneRich[indexOf(ComponentIndex::heptanesPlus)] = 0.03f;
    struct Row {
        const char* what;
        ComponentValues x;
        Real plusGravity;
        std::uint16_t code;
    };
    const Row rows[] = {
        {"heptanes-plus gravity 0", kFeed, 0.0f, 2100},
        {"no hydrocarbon", ComponentValues{}, kPlusGravity, 2100},
        {"methane the only hydrocarbon", methaneOnly, kPlusGravity, 2100},
        {"nothing heavier than ethane", lightOnly, kPlusGravity, 2100},
        {"methane-rich: density below zero", methaneRich, kPlusGravity, 2133},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            // This calls liquidDensity directly because the rows vary the heptanes-plus gravity,
            // which the density helper fixes.
            liquidDensity(row.x, 14.7f, 60.0f, kPlusWeight, row.plusGravity);
            ADD_FAILURE() << "no fault";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), row.code);
        }
    }
}

}  // namespace
}  // namespace sepflash
