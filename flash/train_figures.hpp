#pragma once

// Figures beyond the five answers, worked out only when asked for: the train itself never
// computes them, so they cost a run nothing unless a caller wants them. None of them ever ends a
// run: a figure whose arithmetic meets a fault is left NaN, and a line saying which figure and
// why is added to the caller's warnings.

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "core/fluid_case.hpp"
#include "core/train_result.hpp"
#include "core/warning.hpp"

namespace sepflash {

// The temperature of the true vapour pressure [deg F], the pressures [psia] between which its
// root is sought, and the width of the bracket [psia] at which the search ends.
inline constexpr float kVaporPressureTemperature = 100.0f;
inline constexpr float kLowestVaporPressure = 0.1f;
inline constexpr float kHighestVaporPressure = 1000.0f;
inline constexpr double kVaporPressureTolerance = 0.01;

// trueVaporPressure and bubblePointResidual are declared with their contracts in the public
// header.

// The figures of one stage worked out after the train: the running sum of the stage gas-oil
// ratios up to this stage [SCF/STB]; the density of the liquid leaving this stage at its
// pressure and temperature [lb/ft3]; and the stock tank oil's volume per volume of that liquid
// (the shrinkage factor, at most about 1). NaN where their own arithmetic met a fault.
struct StageFigureValues {
    float cumulativeGasOilRatio = std::numeric_limits<float>::quiet_NaN();
    float liquidDensity = std::numeric_limits<float>::quiet_NaN();
    float shrinkageFactor = std::numeric_limits<float>::quiet_NaN();
};

// Each stage's, for a result runSeparatorTrain gave for this case, with the same checked
// arithmetic as the train; a warning for each figure left empty.
std::vector<StageFigureValues> computeStageFigures(const FluidCase& fluidCase,
                                                   const TrainResult& result,
                                                   std::vector<Warning>& warnings);

// The expansion method's vapour pressure: a volume of the oil expanded at 100 deg F until its
// vapour takes kVaporLiquidRatio times that volume. The vapour is an ideal gas at 100 deg F
// (559.67 deg R), R in psia ft3 / (lb-mole deg R).
inline constexpr float kVaporLiquidRatio = 4.0f;
inline constexpr float kGasConstant = 10.7316f;
inline constexpr float kVaporPressureRankine = 559.67f;

// The vapour volume of one flash of the oil at pressure p [psia] and 100 deg F (the method's
// equilibrium ratios and Rachford-Rice flash) over the oil's own volume before it (the method's
// liquid density at p and 100 deg F), minus kVaporLiquidRatio: what vaporPressureVl4 brings to
// 0. It falls as the pressure rises, to -4 once the oil is a liquid alone. Throws FatalError
// for a fault of the arithmetic, and FigureUnavailable for a flash that stops at its step limit
// (its vapour fraction is no answer to go by) or a density at or below 0.
double vaporLiquidResidual(const FluidCase& fluidCase, const Composition& oil, float pressure);

// What vaporLiquidResidual throws where its arithmetic went through but gave nothing to go by.
struct FigureUnavailable {
    std::string reason;  // "the flash of the oil at 3.5 psia stopped after 21 steps ..."
};

// The stock tank oil's vapour pressure at V/L = 4 [psia], the method's estimate of what the
// expansion method measures: the root of vaporLiquidResidual, sought in the same range and to
// the same tolerance as the true vapour pressure, which it lies below. NaN, with a warning,
// where there is no root in that range or its arithmetic meets a fault.
float vaporPressureVl4(const FluidCase& fluidCase, const TrainResult& result,
                       std::vector<Warning>& warnings);

// Standing's bubble-point correlation, pb = 18.2 [(Rs / gas gravity)^0.83 10^a - 1.4] with
// a = 0.00091 T - 0.0125 API, fed the train's gas-oil ratio [SCF/STB], its separator gas
// gravity, the stock tank oil gravity [deg API] and the reservoir temperature [deg F], in the
// method's checked arithmetic. Its average error over the data it was fitted to, as a share.
inline constexpr double kBubblePointAverageError = 0.048;

// One of the correlation's inputs, or the estimate itself, against the span of its data.
struct BubblePointInput {
    std::string_view name;  // "the gas-oil ratio"
    std::string_view unit;  // " SCF/STB", or empty
    float value = 0;
    float lowest = 0;
    float highest = 0;

    bool inside() const { return value >= lowest && value <= highest; }
};

// The estimate [psia] with each input as the correlation takes it, and why there is none.
struct BubblePointEstimate {
    float pressure = std::numeric_limits<float>::quiet_NaN();
    std::string fault;  // where the pressure is NaN
    // The four inputs, then the estimate (NaN where there is none, so never inside).
    std::array<BubblePointInput, 5> inputs{};
};

BubblePointEstimate estimateBubblePoint(const FluidCase& fluidCase, const TrainResult& result);

// The warning every evaluation gives unasked: where every input and the estimate lie within the
// correlation's data and the reservoir pressure is below the estimate by more than its average
// error, the fluid may be no liquid at the reservoir, which the formation volume factor takes it
// to be. Empty otherwise.
std::vector<Warning> bubblePointResultWarnings(const FluidCase& fluidCase,
                                               const TrainResult& result);

// The estimate asked for [psia]: NaN with a warning where the correlation gives none (a fault,
// or a pressure at or below 0). Beside it, the warning that the fluid may be no liquid at the
// reservoir wherever the reservoir pressure is below it (but where bubblePointResultWarnings
// gives it already), and one naming each input that lies outside the correlation's data.
float bubblePointPressure(const FluidCase& fluidCase, const TrainResult& result,
                          std::vector<Warning>& warnings);

// The stock tank oil's molecular weight [lb/lb-mole], as laboratories report it: the sum of each
// component's molecular weight (the case's heptanes plus's for that one) times its mole fraction
// in the stock tank oil, in the order and the checked arithmetic of the train's own sum, so that
// it is the very Mo the train divided by. NaN, with a warning, where that arithmetic meets a
// fault.
float stockTankOilMolecularWeight(const FluidCase& fluidCase, const TrainResult& result,
                                  std::vector<Warning>& warnings);

}  // namespace sepflash
