// The flash over a grid of realistic separator conditions and oils, light to heavy: the vapor
// fraction stays within [0, 1], the material balance z_i = V y_i + (1 - V) x_i holds to
// single-precision accuracy, and the iteration converges within its limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flash/equilibrium_ratios.hpp"
#include "flash/flash.hpp"

namespace sepflash {
namespace {

struct Oil {
    const char* name;
    ComponentValues feed;
};

const Oil kOils[] = {
    {"gas condensate",
     {0.0121f, 0.0f, 0.0194f, 0.6599f, 0.0869f, 0.0591f, 0.0097f, 0.0220f, 0.0086f, 0.0095f,
      0.0135f, 0.0993f}},
    {"volatile oil",
     {0.0093f, 0.0f, 0.0021f, 0.5287f, 0.0931f, 0.0654f, 0.0136f, 0.0311f, 0.0118f, 0.0143f,
      0.0224f, 0.2082f}},
    {"black oil",
     {0.0091f, 0.0f, 0.0016f, 0.3647f, 0.0967f, 0.0695f, 0.0144f, 0.0393f, 0.0144f, 0.0141f,
      0.0433f, 0.3329f}},
    {"heavy oil",
     {0.0010f, 0.0f, 0.0005f, 0.1200f, 0.0300f, 0.0250f, 0.0080f, 0.0150f, 0.0100f, 0.0100f,
      0.0300f, 0.7505f}},
};

constexpr float kPressures[] = {14.7f,  25.0f,  50.0f,  75.0f,  100.0f,  150.0f,  200.0f,
                                300.0f, 400.0f, 500.0f, 750.0f, 1000.0f, 1250.0f, 1500.0f};
constexpr float kTemperatures[] = {0.0f,   20.0f,  40.0f,  60.0f,  80.0f, 100.0f,
                                   120.0f, 140.0f, 160.0f, 180.0f, 200.0f};

TEST(FlashSoundness, RealisticGridStaysBoundedBalancedAndConverges) {
    int points = 0;
    int atLimit = 0;
    int mostSteps = 0;
    for (const Oil& oil : kOils) {
        for (const float p : kPressures) {
            for (const float t : kTemperatures) {
                SCOPED_TRACE(testing::Message()
                             << oil.name << " at " << p << " psia, " << t << " F");
                const FlashResult result = solveFlash(
                    kComponentCount, oil.feed, computeEquilibriumRatios(p, t), kFlashTolerance);
                ++points;
                const auto v = static_cast<double>(result.vaporFraction.value());
                ASSERT_GE(v, 0.0);
                ASSERT_LE(v, 1.0);
                mostSteps = std::max(mostSteps, result.iterationCount);
                if (result.iterationCount > kFlashIterationLimit) {
                    ++atLimit;
                }
                // Exactly, V y_i + (1 - V) x_i = x_i (1 + V (K_i - 1)) = z_i. In single
                // precision the denominator 1 + V (K_i - 1) is formed with an error of a few
                // units of 1, which is large beside the denominator itself when V is near 1 and
                // K_i near 0; the balance then holds to a few units of the phase fractions,
                // which are the values the flash returns.
                for (std::size_t i = 0; i < oil.feed.size(); ++i) {
                    const auto z = static_cast<double>(oil.feed[i].value());
                    const auto x = static_cast<double>(result.liquid[i].value());
                    const auto y = static_cast<double>(result.vapor[i].value());
                    const double balance = (v * y) + ((1.0 - v) * x);
                    const double scale = std::fmax(z, std::fmax(x, y));
                    EXPECT_LE(std::fabs(balance - z), 4 * 0x1p-24 * scale) << "component " << i;
                }
            }
        }
    }
    std::printf("%d grid points, at most %d Newton steps, %d ended at the iteration limit\n",
                points, mostSteps, atLimit);
    EXPECT_EQ(atLimit, 0);
}

}  // namespace
}  // namespace sepflash
