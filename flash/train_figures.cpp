/*
 * Derives extra figures from a finished train result: per-stage sums, densities and shrinkage, two
 * vapour pressures of the stock tank oil, its molecular weight and a bubble point estimate. The
 * arithmetic runs in Real, whose faults arrive as FatalError; the functions that take a warnings
 * list turn a caught fault into an empty figure plus an appended warning. Both vapour pressures
 * hand a residual to the same root search, and the residuals let their exceptions pass through it
 * to the caller's catch. The bubble point goes through one estimate record, filled with inputs
 * first, computed second and judged against its data last. Nothing is kept between calls, so the
 * figures can be asked for in any order.
 */
#include "flash/train_figures.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "flash/equilibrium_ratios.hpp"
#include "flash/flash.hpp"
#include "flash/liquid_density.hpp"

namespace sepflash {

namespace {

// NaN compares false with everything, so an empty value also fails the range checks made on it
// further down.
constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

// The heptanes plus entry here is only a placeholder for the case's own weight: each user copies
// the table and overwrites that entry before summing.
constexpr ComponentValues kWeights = toReals(kMolecularWeight);

// Takes the zero-based slot, so slot 0 reads "stage 1". The warning subjects are built from s + 1
// instead; both must name the same stage.
std::string stageName(std::size_t slot) {
    return "stage " + std::to_string(slot + 1);
}

// A figure asked for and left empty, with why.
void addEmpty(std::vector<Warning>& warnings, std::string subject, std::string text) {
    warnings.push_back({WarningAbout::figure, std::string(warning_code::kFigureEmpty),
                        std::move(subject), std::move(text)});
}

// Why a figure's arithmetic stopped.
std::string reason(const FatalError& fault) {
    return std::string(fault.messageText());
}

// Apparent molecular weight of a liquid, summed in component order as the train sums the stock
// tank oil's, so that the last stage's is the oil's to the bit.
Real apparentWeight(const ComponentValues& weights, const ComponentValues& x) {
    // Rounding depends on the order of the additions, so reordering this loop or starting from
    // another component could change the last bits.
    Real weight = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        weight = (weights[i] * x[i]) + weight;
    }
    return weight;
}

}  // namespace

// Walks the stages once from first to last, because the running sum and the liquid moles both
// carry over from the stage before. Every figure starts as NaN and is assigned only when its own
// arithmetic succeeds, so one failing figure leaves the stage's independent ones intact.
std::vector<StageFigureValues> computeStageFigures(const FluidCase& fluidCase,
                                                   const TrainResult& result,
                                                   std::vector<Warning>& warnings) {
    std::vector<StageFigureValues> figures(result.stages.size());
    ComponentValues weights = kWeights;
    weights[indexOf(ComponentIndex::heptanesPlus)] = Real(fluidCase.plusMolecularWeight);
    const Real plusWeight = fluidCase.plusMolecularWeight;
    const Real plusGravity = fluidCase.plusSpecificGravity;

    // ft3 of stock tank oil per lb-mole of reservoir fluid, as the train formed it.
    std::optional<Real> oilVolume;
    // A fault here empties the shrinkage factor of every stage, so it is reported once, without a
    // stage, and the loop below then stays silent about that figure.
    try {
        // Moles times weight gives pounds, and dividing by lb/ft3 gives ft3.
        oilVolume = (Real(result.stockTankOilMoles)
                     * apparentWeight(weights, toReals(result.oilComposition)))
                    / Real(result.stockTankOilDensity);
    } catch (const FatalError& fault) {
        addEmpty(warnings, "shrinkage_factor",
                 "the shrinkage factors are left empty: the stock tank oil volume gives "
                     + reason(fault));
    }

    // Three values carried from stage to stage; the moles start at 1 because everything is counted
    // per lb-mole of reservoir fluid.
    Real cumulative = 0.0f;
    bool summing = true;      // no stage so far has broken the running sum
    Real liquidMoles = 1.0f;  // L leaving the stage, by the train's own recurrence
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        const StageResult& stage = result.stages[s];
        StageFigureValues& figure = figures[s];
        const std::string name = stageName(s);
        // Must run for every stage, even one whose figures stay empty, since later stages build on
        // it. With vapour fractions 0.6 and then 0.5, the liquid goes from 1 to 0.4 to 0.2
        // lb-mole.
        liquidMoles = (1.0f - Real(stage.vaporFraction)) * liquidMoles;

        // A sum with one term missing would mislead, so the first unusable ratio ends it for this
        // stage and all later ones. Clearing the flag also means a single warning covers them.
        // Ratios of 500, 80 and 20 would give 500, 580 and 600.
        if (summing && !std::isfinite(stage.gasOilRatio)) {
            summing = false;
            addEmpty(warnings, stageSubject(s + 1, "cumulative_gas_oil_ratio"),
                     "the cumulative gas-oil ratio from " + name
                               + " on is left empty: the stage's own gas-oil ratio could not be "
                                 "worked out");
        } else if (summing) {
            try {
                cumulative = cumulative + Real(stage.gasOilRatio);
                figure.cumulativeGasOilRatio = cumulative.value();
            } catch (const FatalError& fault) {
                summing = false;
                addEmpty(warnings, stageSubject(s + 1, "cumulative_gas_oil_ratio"),
                         "the cumulative gas-oil ratio from " + name
                             + " on is left empty: " + reason(fault));
            }
        }

        const ComponentValues x = toReals(stage.liquidComposition);
        // Set only for a density above 0, so the shrinkage step can divide by it without a further
        // check.
        std::optional<Real> density;
        try {
            const Real d = liquidDensity(x, Real(stage.pressure), Real(stage.temperature),
                                         plusWeight, plusGravity);
            if (d <= 0.0f) {
                // No volume at all, and no density: the liquid is too light for the correlation.
                addEmpty(warnings, stageSubject(s + 1, "liquid_density"),
                         "the liquid density of " + name + " is left empty: the correlation gives "
                             + (d == 0.0f ? "0" : "a density below 0") + " for its liquid");
            } else {
                density = d;
                figure.liquidDensity = d.value();
            }
        } catch (const FatalError& fault) {
            addEmpty(warnings, stageSubject(s + 1, "liquid_density"),
                     "the liquid density of " + name + " is left empty: " + reason(fault));
        }
        // Three cases: both values present, so the factor is computed; only the oil volume
        // present, so the missing density is named as the cause; no oil volume, which was already
        // reported before the loop.
        if (density && oilVolume) {
            try {
                // The ft3 of liquid leaving this stage per lb-mole of reservoir fluid, the same
                // basis as the oil volume, so the ratio below has no units. An oil volume of 2.0
                // over a stage volume of 2.5 gives 0.8.
                const Real volume = (liquidMoles * apparentWeight(weights, x)) / *density;
                figure.shrinkageFactor = (*oilVolume / volume).value();
            } catch (const FatalError& fault) {
                addEmpty(warnings, stageSubject(s + 1, "shrinkage_factor"),
                         "the shrinkage factor of " + name + " is left empty: " + reason(fault));
            }
        } else if (oilVolume) {
            addEmpty(warnings, stageSubject(s + 1, "shrinkage_factor"),
                     "the shrinkage factor of " + name
                         + " is left empty: it needs the stage's liquid density");
        }
    }
    return figures;
}

// Sums mole fraction times equilibrium ratio and subtracts 1. Above 0 the liquid would release gas
// at this pressure, below 0 it would not, and 0 is its bubble point. Fractions 0.3 and 0.7 with
// ratios 2.0 and 0.5 give 0.6 + 0.35 - 1 = -0.05, so no gas.
double bubblePointResidual(const Composition& liquid, float pressure, float temperature) {
    const ComponentValues ratios = computeEquilibriumRatios(Real(pressure), Real(temperature));
    const ComponentValues x = toReals(liquid);
    Real sum = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum = (x[i] * ratios[i]) + sum;
    }
    // The subtraction is done in double, so it adds no single-precision rounding to a residual
    // close to 0.
    return static_cast<double>(sum.value()) - 1.0;
}

namespace {

// Where a residual that falls as the pressure rises crosses 0 between the lowest and the highest
// vapour pressure; outside says on which side of the range it lies when it does not cross there.
struct FallingRoot {
    float pressure = kEmpty;
    int outside = 0;  // -1: below the lowest pressure, 1: above the highest
};

// Needs a residual that falls with pressure, since the signs at the two ends decide on which side
// a root lies. Whatever the residual throws passes straight through.
template <class Residual>
FallingRoot fallingRoot(Residual residual) {
    float low = kLowestVaporPressure;
    float high = kHighestVaporPressure;
    double atLow = residual(low);
    double atHigh = residual(high);
    // An exact 0 at either end is a root and must be taken before the sign test, so that past that
    // test the two ends have strictly opposite signs.
    if (atLow == 0.0) {
        return {low, 0};
    }
    if (atHigh == 0.0) {
        return {high, 0};
    }
    // Already negative at the lowest pressure means the crossing lies below the range; still
    // positive at the highest means it lies above.
    if (atLow < 0.0 || atHigh > 0.0) {
        return {kEmpty, atLow < 0.0 ? -1 : 1};
    }
    // Bisection keeps the root bracketed whatever the shape of the residual; once the bracket is
    // narrower than the tolerance, the chord through its ends gives the root far closer still,
    // since the residual is all but straight over so short a span.
    while (static_cast<double>(high) - static_cast<double>(low) > kVaporPressureTolerance) {
        const auto middle =
            static_cast<float>((static_cast<double>(low) + static_cast<double>(high)) / 2.0);
        // The midpoint is formed in double and rounded to single, so it can land on an end;
        // without this exit the bracket would stop shrinking and the loop would not finish.
        if (middle <= low || middle >= high) {
            break;  // no single lies between them
        }
        const double atMiddle = residual(middle);
        if (atMiddle == 0.0) {
            return {middle, 0};
        }
        // A positive residual puts the root above the middle, so the low end moves up. The
        // residual moves with its pressure because the chord below needs matching pairs.
        if (atMiddle > 0.0) {
            low = middle;
            atLow = atMiddle;
        } else {
            high = middle;
            atHigh = atMiddle;
        }
    }
    const auto lowP = static_cast<double>(low);
    const auto highP = static_cast<double>(high);
    // The divisor is above 0 because the two residuals differ in sign. With ends 50.000 and 50.008
    // and residuals 0.003 and -0.001, the root lies 0.75 of the way along, at 50.006.
    return {static_cast<float>(lowP + ((highP - lowP) * (atLow / (atLow - atHigh)))), 0};
}

// The shortest text that reads back as the value, for figures quoted in a warning.
std::string shown(float value) {
    std::array<char, 32> text{};
    // to_chars writes no terminating null, so the string is built from the start and end pointers.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

// A pressure to a tenth of a psia, as a person reads an estimate good to a few per cent.
std::string tenths(float value) {
    // Fixed notation of the largest single takes 39 digits before the point; with sign, point and
    // one decimal that is 42 characters, which fits.
    std::array<char, 48> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(),
                                   static_cast<double>(value), std::chars_format::fixed, 1)
                         .ptr;
    return {text.data(), end};
}

}  // namespace

// Searches for the pressure at which the oil's bubble point residual at 100 deg F is 0.
float trueVaporPressure(const TrainResult& result, std::vector<Warning>& warnings) {
    const auto residual = [&result](float p) {
        return bubblePointResidual(result.oilComposition, p, kVaporPressureTemperature);
    };
    try {
        const FallingRoot root = fallingRoot(residual);
        if (root.outside != 0) {
            addEmpty(warnings, "true_vapor_pressure",
                     std::string("the stock tank oil's true vapour pressure is left empty: it is ")
                         + (root.outside < 0
                                ? "below 0.1 psia (at 100 deg F the oil would release no gas "
                                  "even there)"
                                : "above 1000 psia (at 100 deg F the oil would still release "
                                  "gas there)"));
        }
        // Outside the range the root's pressure is already NaN, so this one return serves both
        // outcomes.
        return root.pressure;
    } catch (const FatalError& fault) {
        addEmpty(warnings, "true_vapor_pressure",
                 "the stock tank oil's true vapour pressure is left empty: " + reason(fault));
        return kEmpty;
    }
}

// Uses the same weights and the same summing helper as the stage figures, so the two agree for the
// same composition.
float stockTankOilMolecularWeight(const FluidCase& fluidCase, const TrainResult& result,
                                  std::vector<Warning>& warnings) {
    ComponentValues weights = kWeights;
    weights[indexOf(ComponentIndex::heptanesPlus)] = Real(fluidCase.plusMolecularWeight);
    try {
        return apparentWeight(weights, toReals(result.oilComposition)).value();
    } catch (const FatalError& fault) {
        addEmpty(warnings, "stock_tank_oil_molecular_weight",
                 "the stock tank oil's molecular weight is left empty: " + reason(fault));
        return kEmpty;
    }
}

// Works on one lb-mole of oil: flashes it at the given pressure, takes the ideal gas volume of the
// vapour formed, and divides by the volume the oil had as a liquid.
double vaporLiquidResidual(const FluidCase& fluidCase, const Composition& oil, float pressure) {
    const Real p = pressure;
    const Real temperature = kVaporPressureTemperature;
    const ComponentValues x = toReals(oil);
    const FlashResult flash =
        solveFlash(kComponentCount, x, computeEquilibriumRatios(p, temperature), kFlashTolerance);
    // Tested before the vapour fraction is used, because an unconverged fraction could send the
    // root search to the wrong side.
    if (!flash.converged) {
        throw FigureUnavailable{"the flash of the oil at " + shown(pressure)
                                + " psia stopped after " + std::to_string(flash.iterationCount)
                                + " steps without meeting its tolerance"};
    }
    // The oil's own volume before the flash, at the pressure sought: one lb-mole of it, as the
    // flash takes it.
    ComponentValues weights = kWeights;
    weights[indexOf(ComponentIndex::heptanesPlus)] = Real(fluidCase.plusMolecularWeight);
    const Real density = liquidDensity(x, p, temperature, Real(fluidCase.plusMolecularWeight),
                                       Real(fluidCase.plusSpecificGravity));
    // Tested before the division: 0 would have no quotient, and a negative density would turn the
    // sign of the ratio round and with it the direction of the search.
    if (density <= 0.0f) {
        throw FigureUnavailable{"the density correlation gives " + shown(density.value())
                                + " lb/ft3 for the oil at " + shown(pressure)
                                + " psia: it has no volume to expand"};
    }
    const Real oilVolume = apparentWeight(weights, x) / density;
    // Ideal gas law, V = nRT/p, with the vapour fraction as n. A fraction of 0.03 at 10 psia gives
    // about 18.0 ft3; over an oil volume of 4 ft3 that is 4.5, a residual of 0.5, so the root lies
    // at a higher pressure.
    const Real gasVolume = ((flash.vaporFraction * kGasConstant) * kVaporPressureRankine) / p;
    return static_cast<double>((gasVolume / oilVolume).value())
           - static_cast<double>(kVaporLiquidRatio);
}

// Runs the same search as the true vapour pressure, on the volume ratio instead of the bubble
// point sum.
float vaporPressureVl4(const FluidCase& fluidCase, const TrainResult& result,
                       std::vector<Warning>& warnings) {
    const std::string left = "the stock tank oil's vapour pressure at V/L = 4 is left empty: ";
    constexpr std::string_view kSubject = "vapor_pressure_vl4";
    const auto residual = [&](float p) {
        return vaporLiquidResidual(fluidCase, result.oilComposition, p);
    };
    try {
        const FallingRoot root = fallingRoot(residual);
        if (root.outside != 0) {
            addEmpty(warnings, std::string(kSubject),
                     left
                         + (root.outside < 0
                                ? "it is below 0.1 psia (at 100 deg F the oil's vapour would "
                                  "fill less than four times its volume even there)"
                                : "it is above 1000 psia (at 100 deg F the oil's vapour would "
                                  "fill more than four times its volume even there)"));
        }
        return root.pressure;
    } catch (const FatalError& fault) {
        // Two unrelated types can leave the residual: FatalError for broken arithmetic,
        // FigureUnavailable for a result not fit to use. Both add their warning and fall through
        // to the NaN return.
        addEmpty(warnings, std::string(kSubject), left + reason(fault));
    } catch (const FigureUnavailable& unavailable) {
        addEmpty(warnings, std::string(kSubject), left + unavailable.reason);
    }
    return kEmpty;
}

namespace {

// The span of Standing's data (105 bubble points of California oils) for each input.
BubblePointEstimate bubblePointInputs(const FluidCase& fluidCase, const TrainResult& result) {
    BubblePointEstimate estimate;
    // The positions matter: computeEstimate reads entries 0 to 3 by index and writes entry 4, and
    // the loops over the inputs count on the estimate being last. Until then its value is NaN.
    estimate.inputs = {{
        {"the gas-oil ratio", " SCF/STB", result.gasOilRatio, 20.0f, 1425.0f},
        {"the separator gas gravity", "", result.separatorGasGravity, 0.59f, 0.95f},
        {"the stock tank oil gravity", " deg API", result.stockTankOilGravity, 16.5f, 63.8f},
        {"the reservoir temperature", " deg F", fluidCase.reservoirTemperature, 100.0f, 258.0f},
        {"the estimate", " psia", kEmpty, 130.0f, 7000.0f},
    }};
    return estimate;
}

// Leaves either a pressure above 0 or a fault text, never both. A ratio of 500, gas gravity 0.8,
// 35 deg API and 200 deg F give a = 0.182 - 0.4375 = -0.2555 and a pressure of about 2090 psia.
void computeEstimate(BubblePointEstimate& estimate) {
    const Real ratio = estimate.inputs[0].value;
    const Real gasGravity = estimate.inputs[1].value;
    const Real oilGravity = estimate.inputs[2].value;
    const Real temperature = estimate.inputs[3].value;
    try {
        const Real a = (0.00091f * temperature) - (0.0125f * oilGravity);
        const Real pressure = 18.2f * ((pow(ratio / gasGravity, 0.83f) * pow10(a)) - 1.4f);
        // The subtracted 1.4 can outweigh the power term when the gas-oil ratio is small, and such
        // a result is no pressure; the field then stays NaN.
        if (pressure <= 0.0f) {
            estimate.fault = "the correlation gives " + tenths(pressure.value())
                             + " psia, at or below 0 (too little gas in solution for it)";
        } else {
            estimate.pressure = pressure.value();
        }
    } catch (const FatalError& fault) {
        estimate.fault = reason(fault);
    }
    // Copied on failure too, so that a missing estimate counts as outside the data.
    estimate.inputs[4].value = estimate.pressure;
}

bool withinData(const BubblePointEstimate& estimate) {
    for (const BubblePointInput& input : estimate.inputs) {
        if (!input.inside()) {
            return false;
        }
    }
    return true;
}

// Below the estimate by more than the correlation's average error.
bool clearlyBelow(float reservoirPressure, float estimate) {
    // The margin is a share of the estimate, not of the reservoir pressure. For an estimate of
    // 2000 psia it is 96, so 1900 is clearly below and 1910 is not. A NaN estimate gives false.
    return static_cast<double>(estimate) - static_cast<double>(reservoirPressure)
           > kBubblePointAverageError * static_cast<double>(estimate);
}

std::string notALiquid(const FluidCase& fluidCase, float estimate, bool withinError) {
    return "the fluid may not be a liquid at reservoir pressure; the formation volume factor "
           "assumes it is (bubble point estimate "
           + tenths(estimate) + " psia above the reservoir pressure of "
           + shown(fluidCase.reservoirPressure) + " psia"
           + (withinError ? ", within the correlation's average error of 4.8 %" : "") + ")";
}

}  // namespace

BubblePointEstimate estimateBubblePoint(const FluidCase& fluidCase, const TrainResult& result) {
    BubblePointEstimate estimate = bubblePointInputs(fluidCase, result);
    computeEstimate(estimate);
    return estimate;
}

namespace {

// Marked as being about the result; bubblePointPressure changes that mark on its own copy.
Warning notALiquidWarning(const FluidCase& fluidCase, float estimate, bool withinError) {
    return {WarningAbout::result, std::string(warning_code::kNotALiquid), "reservoir_pressure",
            notALiquid(fluidCase, estimate, withinError)};
}

}  // namespace

std::vector<Warning> bubblePointResultWarnings(const FluidCase& fluidCase,
                                               const TrainResult& result) {
    // The inputs are looked at before the correlation is worked out: most cases stop here.
    BubblePointEstimate estimate = bubblePointInputs(fluidCase, result);
    // Stops short of the last entry: the estimate is still NaN at this point, and testing it would
    // end every call here.
    for (std::size_t i = 0; i + 1 < estimate.inputs.size(); ++i) {
        if (!estimate.inputs[i].inside()) {
            return {};
        }
    }
    computeEstimate(estimate);
    // Now all five entries count, since inputs within their spans can still give an estimate that
    // is outside its own or missing.
    if (!withinData(estimate) || !clearlyBelow(fluidCase.reservoirPressure, estimate.pressure)) {
        return {};
    }
    // The last argument is false because the gap has just been found to exceed the average error.
    return {notALiquidWarning(fluidCase, estimate.pressure, false)};
}

float bubblePointPressure(const FluidCase& fluidCase, const TrainResult& result,
                          std::vector<Warning>& warnings) {
    const BubblePointEstimate estimate = estimateBubblePoint(fluidCase, result);
    // The pressure is NaN exactly when computeEstimate stored a fault, so the text appended here
    // is filled in.
    if (std::isnan(estimate.pressure)) {
        addEmpty(warnings, "bubble_point_pressure",
                 "the bubble point estimate is left empty: " + estimate.fault);
        return kEmpty;
    }
    const bool within = withinData(estimate);
    const float reservoir = fluidCase.reservoirPressure;
    const bool below = reservoir < estimate.pressure;
    const bool clearly = clearlyBelow(reservoir, estimate.pressure);
    // Where the inputs lie within the data and the gap is beyond the error, every evaluation
    // says so already.
    if (below && !(within && clearly)) {
        // Reached when the gap is within the average error or when some entry lies outside the
        // data. The remark about the average error is added only for a small gap, whatever the
        // data check says.
        Warning warning = notALiquidWarning(fluidCase, estimate.pressure, !clearly);
        // Asked for with the figure, it is the figure's: it follows the figure's other warnings.
        warning.about = WarningAbout::figure;
        warnings.push_back(std::move(warning));
    }
    // Extrapolation is reported but does not empty the figure; the estimate is still returned. A
    // ratio of 1500 reads "the gas-oil ratio, 1500 SCF/STB, is outside 20 to 1425 SCF/STB", and
    // further entries follow after semicolons.
    if (!within) {
        std::string text =
            "the bubble point estimate extrapolates Standing's correlation beyond its data:";
        bool first = true;
        for (const BubblePointInput& input : estimate.inputs) {
            if (input.inside()) {
                continue;
            }
            text += std::string(first ? " " : "; ") + std::string(input.name) + ", "
                    + shown(input.value) + std::string(input.unit) + ", is outside "
                    + shown(input.lowest) + " to " + shown(input.highest) + std::string(input.unit);
            first = false;
        }
        warnings.push_back({WarningAbout::figure,
                            std::string(warning_code::kBubblePointExtrapolated),
                            "bubble_point_pressure", std::move(text)});
    }
    return estimate.pressure;
}

}  // namespace sepflash
