#include "flash/train_figures.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "flash/equilibrium_ratios.hpp"
#include "flash/liquid_density.hpp"

namespace sepflash {

namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

constexpr ComponentValues kWeights = toReals(kMolecularWeight);

std::string stageName(std::size_t slot) {
    return "stage " + std::to_string(slot + 1);
}

// Why a figure's arithmetic stopped.
std::string reason(const FatalError& fault) {
    return std::string(fault.messageText());
}

// Apparent molecular weight of a liquid, summed in component order as the train sums the stock
// tank oil's, so that the last stage's is the oil's to the bit.
Real apparentWeight(const ComponentValues& weights, const ComponentValues& x) {
    Real weight = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        weight = (weights[i] * x[i]) + weight;
    }
    return weight;
}

}  // namespace

void addStageFigures(const FluidCase& fluidCase, TrainResult& result,
                     std::vector<std::string>& warnings) {
    ComponentValues weights = kWeights;
    weights[indexOf(ComponentIndex::heptanesPlus)] = Real(fluidCase.plusMolecularWeight);
    const Real plusWeight = fluidCase.plusMolecularWeight;
    const Real plusGravity = fluidCase.plusSpecificGravity;

    // ft3 of stock tank oil per lb-mole of reservoir fluid, as the train formed it.
    std::optional<Real> oilVolume;
    try {
        oilVolume = (Real(result.stockTankOilMoles)
                     * apparentWeight(weights, toReals(result.oilComposition)))
                    / Real(result.stockTankOilDensity);
    } catch (const FatalError& fault) {
        warnings.push_back(
            "the shrinkage factors are left empty: the stock tank oil volume "
            "gives "
            + reason(fault));
    }

    Real cumulative = 0.0f;
    bool summing = true;      // no stage so far has broken the running sum
    Real liquidMoles = 1.0f;  // L leaving the stage, by the train's own recurrence
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        StageResult& stage = result.stages[s];
        const std::string name = stageName(s);
        liquidMoles = (1.0f - Real(stage.vaporFraction)) * liquidMoles;

        stage.cumulativeGasOilRatio = kEmpty;
        if (summing && !std::isfinite(stage.gasOilRatio)) {
            summing = false;
            warnings.push_back("the cumulative gas-oil ratio from " + name
                               + " on is left empty: the stage's own gas-oil ratio could not be "
                                 "worked out");
        } else if (summing) {
            try {
                cumulative = cumulative + Real(stage.gasOilRatio);
                stage.cumulativeGasOilRatio = cumulative.value();
            } catch (const FatalError& fault) {
                summing = false;
                warnings.push_back("the cumulative gas-oil ratio from " + name
                                   + " on is left empty: " + reason(fault));
            }
        }

        stage.liquidDensity = kEmpty;
        stage.shrinkageFactor = kEmpty;
        const ComponentValues x = toReals(stage.liquidComposition);
        std::optional<Real> density;
        try {
            const Real d = liquidDensity(x, Real(stage.pressure), Real(stage.temperature),
                                         plusWeight, plusGravity);
            if (d <= 0.0f) {
                // No volume at all, and no density: the liquid is too light for the correlation.
                warnings.push_back("the liquid density of " + name
                                   + " is left empty: the correlation gives "
                                   + (d == 0.0f ? "0" : "a density below 0") + " for its liquid");
            } else {
                density = d;
                stage.liquidDensity = d.value();
            }
        } catch (const FatalError& fault) {
            warnings.push_back("the liquid density of " + name
                               + " is left empty: " + reason(fault));
        }
        if (density && oilVolume) {
            try {
                const Real volume = (liquidMoles * apparentWeight(weights, x)) / *density;
                stage.shrinkageFactor = (*oilVolume / volume).value();
            } catch (const FatalError& fault) {
                warnings.push_back("the shrinkage factor of " + name
                                   + " is left empty: " + reason(fault));
            }
        } else if (oilVolume) {
            warnings.push_back("the shrinkage factor of " + name
                               + " is left empty: it needs the stage's liquid density");
        }
    }
}

double bubblePointResidual(const Composition& liquid, float pressure, float temperature) {
    const ComponentValues ratios = computeEquilibriumRatios(Real(pressure), Real(temperature));
    const ComponentValues x = toReals(liquid);
    Real sum = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum = (x[i] * ratios[i]) + sum;
    }
    return static_cast<double>(sum.value()) - 1.0;
}

float trueVaporPressure(const TrainResult& result, std::vector<std::string>& warnings) {
    const auto residual = [&result](float p) {
        return bubblePointResidual(result.oilComposition, p, kVaporPressureTemperature);
    };
    try {
        float low = kLowestVaporPressure;
        float high = kHighestVaporPressure;
        double atLow = residual(low);
        double atHigh = residual(high);
        if (atLow == 0.0) {
            return low;
        }
        if (atHigh == 0.0) {
            return high;
        }
        if (atLow < 0.0 || atHigh > 0.0) {
            warnings.push_back(
                std::string("the stock tank oil's true vapour pressure is left empty: it is ")
                + (atLow < 0.0 ? "below 0.1 psia (at 100 deg F the oil would release no gas even "
                                 "there)"
                               : "above 1000 psia (at 100 deg F the oil would still release gas "
                                 "there)"));
            return kEmpty;
        }
        // Bisection keeps the root bracketed whatever the shape of the sum; once the bracket is
        // narrower than the tolerance, the chord through its ends gives the root far closer
        // still, since the sum is all but straight over so short a span.
        while (static_cast<double>(high) - static_cast<double>(low) > kVaporPressureTolerance) {
            const auto middle =
                static_cast<float>((static_cast<double>(low) + static_cast<double>(high)) / 2.0);
            if (middle <= low || middle >= high) {
                break;  // no single lies between them
            }
            const double atMiddle = residual(middle);
            if (atMiddle == 0.0) {
                return middle;
            }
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
        return static_cast<float>(lowP + ((highP - lowP) * (atLow / (atLow - atHigh))));
    } catch (const FatalError& fault) {
        warnings.push_back("the stock tank oil's true vapour pressure is left empty: "
                           + reason(fault));
        return kEmpty;
    }
}

}  // namespace sepflash
