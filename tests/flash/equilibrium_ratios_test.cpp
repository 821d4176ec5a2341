/*
 * Checks the equilibrium ratios against worked values, for independence between calls, at a point
 * where the formula reduces to a short closed form, and for the fault codes thrown when the
 * conditions break the arithmetic. Worked values are compared as four-figure text, the other
 * results bit for bit.
 */
#include "flash/equilibrium_ratios.hpp"

#include <gtest/gtest.h>

#include "support/same_float.hpp"

namespace sepflash {
namespace {

using testing::fourFigures;
using testing::SameFloat;

TEST(EquilibriumRatios, WorkedValuesAt100PsiaAnd100F) {
    const char* const expected[kComponentCount] = {
        "14.54",  "2.952", "189",    "36.63",  "5.739",   "1.642",
        "0.6989", "0.52",  "0.2327", "0.1841", "0.07081", "0.01076",
    };
    const ComponentValues ratios = computeEquilibriumRatios(100.0f, 100.0f);
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        SCOPED_TRACE(i);
        // The text drops trailing zeros, so 0.5200 is expected as 0.52.
        EXPECT_EQ(fourFigures(ratios[i].value()), expected[i]);
    }
}

TEST(EquilibriumRatios, EachCallDependsOnlyOnItsOwnConditions) {
    const ComponentValues fresh = computeEquilibriumRatios(14.7f, 60.0f);
    // The result is thrown away: the call is there to disturb any state kept between calls.
    computeEquilibriumRatios(500.0f, 75.0f);
    const ComponentValues again = computeEquilibriumRatios(14.7f, 60.0f);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_THAT(again[i].value(), SameFloat(fresh[i].value()));
    }
}

TEST(EquilibriumRatios, ABoilingPointAtTheTemperatureGivesTenToTheA) {
    // Methane boils at 94 deg R = -365.67 deg F; F is then 0 and K = (1/p) 10^a.
    const Real p = 100.0f;
    // At 100 psia a is 0.045 + 0.0015 + 1.2 = 1.2465. The grouping matters, since another order of
    // rounding could change the last bit compared below.
    const Real a = ((0.00045f * p) + (1.5e-7f * (p * p))) + 1.2f;
    const ComponentValues ratios = computeEquilibriumRatios(p, -365.67f);
    const float t = -365.67f;
    // F is 0 only if this single-precision sum is exactly 94.
    ASSERT_EQ(t + 459.67f, 94.0f);
    EXPECT_THAT(ratios[indexOf(ComponentIndex::methane)].value(),
                SameFloat(((1.0f / p) * pow10(a)).value()));
}

TEST(EquilibriumRatios, FaultsOfTheConditions) {
    struct Row {
        float pressure;
        float temperature;
        std::uint16_t code;
    };
    const Row rows[] = {
        {0.0f, 60.0f, 2100},       // 1 / p
        {14.7f, -459.67f, 2100},   // 1 / (T + 459.67)
        {100000.0f, 60.0f, 2101},  // c far below zero: 10^e beyond the single range
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pressure);
        try {
            computeEquilibriumRatios(row.pressure, row.temperature);
            // A call that returns without throwing would otherwise pass unnoticed.
            ADD_FAILURE() << "no fault";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), row.code);
        }
    }
}

}  // namespace
}  // namespace sepflash
