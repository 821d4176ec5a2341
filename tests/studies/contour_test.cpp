// Contour lines by marching squares: every crossing lies on its level where the samples are a
// plane, a peak gives one closed line around it, a level beside the field gives none, a
// sample without a value breaks the line, and a saddle is split as the cell's mean says.

#include "studies/contour.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace sepflash {
namespace {

// The samples value(x, y) over columns x rows, in the layout the contour reads.
std::vector<float> sampled(std::int32_t columns, std::int32_t rows,
                           const std::function<float(int, int)>& value) {
    std::vector<float> values;
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            values.push_back(value(x, y));
        }
    }
    return values;
}

TEST(Contour, OnAPlaneEveryPointLiesOnTheLevelAndTheLineCrossesTheField) {
    // 2x + y over 6 x 5 samples: the level 5.5 runs from the bottom edge to the top one.
    const std::vector<float> values =
        sampled(6, 5, [](int x, int y) { return static_cast<float>((2 * x) + y); });
    const std::vector<ContourLine> lines =
        contourLines({.columns = 6, .rows = 5, .values = values}, 5.5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].closed);
    // One crossing on each row of samples, and one where the line crosses a column between.
    ASSERT_GE(lines[0].points.size(), 5u);
    for (const GridPoint& p : lines[0].points) {
        EXPECT_NEAR((2.0 * p.x) + p.y, 5.5, 1e-12) << p.x << ", " << p.y;
    }
    const GridPoint& first = lines[0].points.front();
    const GridPoint& last = lines[0].points.back();
    EXPECT_DOUBLE_EQ(std::min(first.y, last.y), 0.0);
    EXPECT_DOUBLE_EQ(std::max(first.y, last.y), 4.0);
    // Levels at or beyond the field's ends cross nothing.
    EXPECT_TRUE(contourLines({.columns = 6, .rows = 5, .values = values}, 14.0).empty());
    EXPECT_TRUE(contourLines({.columns = 6, .rows = 5, .values = values}, -1.0).empty());
}

TEST(Contour, APeakGivesOneClosedLineAroundIt) {
    const std::vector<float> values = sampled(7, 7, [](int x, int y) {
        return static_cast<float>(10 - (((x - 3) * (x - 3)) + ((y - 3) * (y - 3))));
    });
    const std::vector<ContourLine> lines =
        contourLines({.columns = 7, .rows = 7, .values = values}, 7.5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].closed);
    EXPECT_GE(lines[0].points.size(), 8u);
    for (const GridPoint& p : lines[0].points) {
        const double distance = std::hypot(p.x - 3.0, p.y - 3.0);
        EXPECT_GT(distance, 1.0);
        EXPECT_LT(distance, 2.0);
    }
}

TEST(Contour, ASampleWithoutAValueBreaksTheLine) {
    // A plane along x, the line at x = 2.5 from y = 0 to 4; the sample at (2, 2) is missing.
    std::vector<float> values = sampled(5, 5, [](int x, int) { return static_cast<float>(x); });
    values[(2 * 5) + 2] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ContourLine> lines =
        contourLines({.columns = 5, .rows = 5, .values = values}, 2.5);
    ASSERT_EQ(lines.size(), 2u);
    for (const ContourLine& line : lines) {
        EXPECT_FALSE(line.closed);
        for (const GridPoint& p : line.points) {
            EXPECT_DOUBLE_EQ(p.x, 2.5);
            // The two cells beside the missing sample hold no part of the line.
            EXPECT_TRUE(p.y <= 1.0 || p.y >= 3.0) << p.y;
        }
    }
}

TEST(Contour, ASaddleIsSplitAsTheMeanOfTheCellSays) {
    // One cell: a and c high, b and d low. With a high mean, a and c are joined through the
    // middle and the lines cut off the low corners b (1, 0) and d (0, 1); with a low mean the
    // lines cut off a and c.
    const auto cutOff = [](float high, float low) {
        const std::vector<float> values = {high, low, low, high};  // a, d, b, c by x then y
        const std::vector<ContourLine> lines =
            contourLines({.columns = 2, .rows = 2, .values = values}, 0.5);
        EXPECT_EQ(lines.size(), 2u);
        std::vector<std::pair<double, double>> middles;
        for (const ContourLine& line : lines) {
            EXPECT_EQ(line.points.size(), 2u);
            middles.emplace_back((line.points[0].x + line.points[1].x) / 2.0,
                                 (line.points[0].y + line.points[1].y) / 2.0);
        }
        return middles;
    };
    for (const auto& [x, y] : cutOff(3.0f, 0.0f)) {
        // Beside b (1, 0) or d (0, 1): x + y near 1, x - y away from 0.
        EXPECT_GT(std::abs(x - y), 0.4) << x << ", " << y;
    }
    for (const auto& [x, y] : cutOff(0.6f, 0.0f)) {
        // Beside a (0, 0) or c (1, 1).
        EXPECT_LT(std::abs(x - y), 0.1) << x << ", " << y;
    }
}

}  // namespace
}  // namespace sepflash
