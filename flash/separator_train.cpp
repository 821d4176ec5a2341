#include "flash/separator_train.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "flash/equilibrium_ratios.hpp"
#include "flash/flash.hpp"
#include "flash/liquid_density.hpp"

namespace sepflash {

namespace {

constexpr ComponentValues kWeights = toReals(kMolecularWeight);
constexpr ComponentValues kHeatingValues = toReals(kGrossHeatingValue);

// 28.9625 is the molecular weight of air; each term is divided before it is added.
Real gasGravityTerm(Real molecularWeight, Real moleFraction, Real gravitySoFar) {
    return ((molecularWeight * moleFraction) / 28.9625f) + gravitySoFar;
}

// Runs one step; a fault leaves it with the step named, which its note then says.
template <class Compute>
auto inStep(FaultStep step, std::int32_t stage, Compute compute,
            ZeroInResults zero = ZeroInResults::none) {
    try {
        return compute();
    } catch (FatalError& fault) {
        fault.setPlace({step, stage, zero});
        throw;
    }
}

// The correlation can give a density below 0 for a liquid rich in methane; the volume it
// implies would be no volume at all, so the run ends rather than divide by it. A density of
// exactly 0 goes on to the division by zero it causes.
Real checkedDensity(Real density, std::string_view conditions) {
    if (density < 0.0f) {
        throw FatalError("Negative liquid density at " + std::string(conditions),
                         kNegativeDensityCode, 0);
    }
    return density;
}

// A figure of one stage's gas never ends the train: the five answers are known by the time it
// is worked out, and a fault in its own arithmetic says nothing about them.
template <class Compute>
float stageFigure(Compute compute) {
    try {
        return compute().value();
    } catch (const FatalError&) {
        return std::numeric_limits<float>::quiet_NaN();
    }
}

}  // namespace

Real standardMolarVolume(Real standardPressure, Real standardTemperature) {
    return ((459.67f + standardTemperature) * 10.73f) / standardPressure;
}

TrainResult runSeparatorTrain(const FluidCase& fluidCase) {
    ComponentValues molecularWeight = kWeights;
    molecularWeight[indexOf(ComponentIndex::heptanesPlus)] = Real(fluidCase.plusMolecularWeight);

    const ComponentValues feed = toReals(fluidCase.feedComposition);
    const Real standardPressure = fluidCase.standardPressure;
    const Real standardTemperature = fluidCase.standardTemperature;

    Real totalGas = 0.0f;     // Gt, moles of gas collected per mole of reservoir fluid
    Real liquidMoles = 1.0f;  // L, moles of liquid leaving the latest stage
    Real gasVolume = 0.0f;    // Q, SCF of the gas collected per lb-mole of reservoir fluid
    const Real molarVolume = inStep(FaultStep::standardMolarVolume, 0, [&] {
        return standardMolarVolume(standardPressure, standardTemperature);
    });

    ComponentValues z = feed;
    ComponentValues collectedGas{};  // G_i
    ComponentValues oil{};

    TrainResult result;
    // The stage arrays hold kMaxStages slots; a count below 1 flashes nothing.
    const std::int32_t stageCount = std::clamp(fluidCase.stageCount, 0, kMaxStages);
    result.stages.reserve(static_cast<std::size_t>(stageCount));
    std::array<Real, kMaxStages> stageGas{};  // n of each stage
    for (std::int32_t s = 0; s < stageCount; ++s) {
        const auto slot = static_cast<std::size_t>(s);
        const Real pressure = fluidCase.stagePressure[slot];
        const Real temperature = fluidCase.stageTemperature[slot];
        const ComponentValues ratios = inStep(FaultStep::equilibriumRatios, s + 1, [&] {
            return computeEquilibriumRatios(pressure, temperature);
        });
        const FlashResult flash = inStep(FaultStep::flash, s + 1, [&] {
            FlashResult stage = solveFlash(kComponentCount, z, ratios, kFlashTolerance);
            oil = stage.liquid;
            const Real n = liquidMoles * stage.vaporFraction;
            totalGas = totalGas + n;
            gasVolume = (molarVolume * n) + gasVolume;
            liquidMoles = (1.0f - stage.vaporFraction) * liquidMoles;
            for (std::size_t i = 0; i < z.size(); ++i) {
                z[i] = oil[i];
                collectedGas[i] = (stage.vapor[i] * n) + collectedGas[i];
            }
            stageGas[slot] = n;
            return stage;
        });
        result.stages.push_back({.pressure = pressure.value(),
                                 .temperature = temperature.value(),
                                 .vaporFraction = flash.vaporFraction.value(),
                                 .iterationCount = flash.iterationCount,
                                 .converged = flash.converged,
                                 .gasMoles = stageGas[slot].value(),
                                 .liquidComposition = toFloats(flash.liquid),
                                 .vaporComposition = toFloats(flash.vapor)});
    }
    result.oilComposition = toFloats(oil);

    // Apparent molecular weights of the reservoir fluid and the stock tank oil, and the gas.
    // The five sums advance together, component by component.
    Real reservoirWeight = 0.0f;  // Mr
    Real oilWeight = 0.0f;        // Mo
    inStep(FaultStep::separatorGas, 0, [&] {
        Real gasGravity = 0.0f;
        Real heatingValue = 0.0f;
        for (std::size_t i = 0; i < kComponentCount; ++i) {
            reservoirWeight = (molecularWeight[i] * feed[i]) + reservoirWeight;
            oilWeight = (molecularWeight[i] * oil[i]) + oilWeight;
            // Over the total gas moles, not over the sum of the G_i.
            const Real gas = collectedGas[i] / totalGas;
            result.gasComposition[i] = gas.value();
            gasGravity = gasGravityTerm(molecularWeight[i], gas, gasGravity);
            heatingValue = (kHeatingValues[i] * gas) + heatingValue;
        }
        result.separatorGasGravity = gasGravity.value();
        result.separatorGasHeatingValue = heatingValue.value();
    });

    const Real plusMolecularWeight = fluidCase.plusMolecularWeight;
    const Real plusSpecificGravity = fluidCase.plusSpecificGravity;
    // The whole reservoir fluid is taken as one liquid at reservoir conditions.
    const Real reservoirDensity = inStep(FaultStep::reservoirDensity, 0, [&] {
        return checkedDensity(liquidDensity(feed, Real(fluidCase.reservoirPressure),
                                            Real(fluidCase.reservoirTemperature),
                                            plusMolecularWeight, plusSpecificGravity),
                              "reservoir conditions");
    });
    const Real oilDensity = inStep(FaultStep::stockTankDensity, 0, [&] {
        return checkedDensity(liquidDensity(oil, standardPressure, standardTemperature,
                                            plusMolecularWeight, plusSpecificGravity),
                              "standard conditions");
    });

    // ft3 of reservoir fluid, and of stock tank oil, per lb-mole of reservoir fluid.
    const ZeroInResults zero = reservoirDensity == 0.0f ? ZeroInResults::reservoirDensity
                               : oilDensity == 0.0f     ? ZeroInResults::stockTankDensity
                                                        : ZeroInResults::stockTankOil;
    const Real oilVolume = inStep(
        FaultStep::results, 0,
        [&] {
            const Real reservoirVolume = reservoirWeight / reservoirDensity;
            const Real volume = (liquidMoles * oilWeight) / oilDensity;
            result.oilFormationVolumeFactor = (reservoirVolume / volume).value();
            // 62.365 lb/ft3 is the density of water.
            result.stockTankOilGravity = ((141.5f / (oilDensity / 62.365f)) - 131.5f).value();
            // 5.615 ft3 to the barrel.
            result.gasOilRatio = ((gasVolume * 5.615f) / volume).value();
            return volume;
        },
        zero);
    result.stockTankOilMoles = liquidMoles.value();
    result.stockTankOilDensity = oilDensity.value();

    // Each stage's gas by the separator gas formulas, its vapour taken as the flash returned
    // it; its gas-oil ratio is its term of Q over the same oil volume.
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        StageResult& stage = result.stages[s];
        const ComponentValues y = toReals(stage.vaporComposition);
        stage.gasGravity = stageFigure([&] {
            Real gravity = 0.0f;
            for (std::size_t i = 0; i < y.size(); ++i) {
                gravity = gasGravityTerm(molecularWeight[i], y[i], gravity);
            }
            return gravity;
        });
        stage.gasHeatingValue = stageFigure([&] {
            Real value = 0.0f;
            for (std::size_t i = 0; i < y.size(); ++i) {
                value = (kHeatingValues[i] * y[i]) + value;
            }
            return value;
        });
        stage.gasOilRatio =
            stageFigure([&] { return ((molarVolume * stageGas[s]) * 5.615f) / oilVolume; });
    }
    return result;
}

}  // namespace sepflash
