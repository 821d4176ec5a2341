#pragma once

// What the fit and the reader of its tests share: the measured figures of a test, named as the
// batch names its columns, and a value read as the case reader reads an answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

enum class TestFigureKind : std::uint8_t {
    oilFormationVolumeFactor,
    stockTankOilGravity,
    gasOilRatio,
    separatorGasGravity,
    stageGasOilRatio,
};

// The figures a test may measure, in the order of the batch's columns, the stages' last.
inline constexpr TestFigureKind kTestFigureKinds[] = {
    TestFigureKind::oilFormationVolumeFactor,
    TestFigureKind::stockTankOilGravity,
    TestFigureKind::gasOilRatio,
    TestFigureKind::separatorGasGravity,
};

// A figure's column; a stage's figure is "stage_N_" and its name.
std::string_view testFigureName(TestFigureKind kind);
std::string stageFigureName(std::int32_t stage, std::string_view name);

struct TestFigure {
    TestFigureKind kind = TestFigureKind::gasOilRatio;
    std::int32_t stage = 0;  // from 1, for a stage's figure
    // Held for every test: a view of a name that lives as long as the program, not a string
    // of its own.
    std::string_view name;
    float measured = 0;
    float weight = 1;

    // The method's figure of this kind in a train's result.
    float read(const Evaluation& evaluation) const;
};

// The test's measured figures, in the order above and then its stages'.
std::vector<TestFigure> testFigures(const SeparatorTest& test);

// (computed - measured) / measured in double: exactly 0 when the two are the same single.
inline double relativeResidual(float computed, float measured) {
    return (static_cast<double>(computed) - static_cast<double>(measured))
           / static_cast<double>(measured);
}

// A value the case reader would read from an answer line holding text and nothing else; none
// when it would refuse it, or read it as something other than one real.
std::optional<float> answerValue(std::string_view text);

}  // namespace sepflash
