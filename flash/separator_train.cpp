#include "flash/separator_train.hpp"

#include <algorithm>

#include "flash/equilibrium_ratios.hpp"
#include "flash/flash.hpp"
#include "flash/liquid_density.hpp"

namespace sepflash {

namespace {

// [lb/lb-mole]; the heptanes-plus weight is the case's, set at every call.
constexpr ComponentValues kMolecularWeight = {44.01f,  34.076f, 28.013f, 16.043f, 30.07f,  44.097f,
                                              58.124f, 58.124f, 72.151f, 72.151f, 86.178f, 0.0f};
// Gross heating values [BTU/SCF].
constexpr ComponentValues kGrossHeatingValue = {0.0f,    0.0f,    0.0f,    1010.0f,
                                                1769.6f, 2516.1f, 3251.9f, 3262.3f,
                                                4000.9f, 4008.9f, 4655.9f, 6248.9f};

}  // namespace

Real standardMolarVolume(Real standardPressure, Real standardTemperature) {
    return ((459.67f + standardTemperature) * 10.73f) / standardPressure;
}

void runSeparatorTrain(FluidCase& fluidCase) {
    float stockTankOilMoles = 0.0f;
    runSeparatorTrain(fluidCase, stockTankOilMoles);
}

void runSeparatorTrain(FluidCase& fluidCase, float& stockTankOilMoles) {
    ComponentValues molecularWeight = kMolecularWeight;
    molecularWeight[indexOf(ComponentIndex::heptanesPlus)] = Real(fluidCase.plusMolecularWeight);

    const ComponentValues feed = toReals(fluidCase.feedComposition);
    const Real standardPressure = fluidCase.standardPressure;
    const Real standardTemperature = fluidCase.standardTemperature;

    Real totalGas = 0.0f;     // Gt, moles of gas collected per mole of reservoir fluid
    Real liquidMoles = 1.0f;  // L, moles of liquid leaving the latest stage
    Real gasVolume = 0.0f;    // Q, SCF of the gas collected per lb-mole of reservoir fluid
    const Real molarVolume = standardMolarVolume(standardPressure, standardTemperature);

    ComponentValues z = feed;
    ComponentValues collectedGas{};  // G_i
    ComponentValues oil = toReals(fluidCase.oilComposition);

    const std::int32_t stageCount = std::min(fluidCase.stageCount, kMaxStages);
    for (std::int32_t s = 0; s < stageCount; ++s) {
        const auto slot = static_cast<std::size_t>(s);
        const ComponentValues ratios = computeEquilibriumRatios(
            Real(fluidCase.stagePressure[slot]), Real(fluidCase.stageTemperature[slot]));
        const FlashResult flash = solveFlash(kComponentCount, z, ratios, kFlashTolerance);
        oil = flash.liquid;
        const Real n = liquidMoles * flash.vaporFraction;
        totalGas = totalGas + n;
        gasVolume = (molarVolume * n) + gasVolume;
        liquidMoles = (1.0f - flash.vaporFraction) * liquidMoles;
        for (std::size_t i = 0; i < z.size(); ++i) {
            z[i] = oil[i];
            collectedGas[i] = (flash.vapor[i] * n) + collectedGas[i];
        }
    }
    fluidCase.oilComposition = toFloats(oil);

    // Apparent molecular weights of the reservoir fluid and the stock tank oil, and the gas.
    // The five sums advance together, component by component.
    Real reservoirWeight = 0.0f;  // Mr
    Real oilWeight = 0.0f;        // Mo
    Real gasGravity = 0.0f;
    Real heatingValue = 0.0f;
    ComponentValues gas{};
    for (std::size_t i = 0; i < gas.size(); ++i) {
        reservoirWeight = (molecularWeight[i] * feed[i]) + reservoirWeight;
        oilWeight = (molecularWeight[i] * oil[i]) + oilWeight;
        // Over the total gas moles, not over the sum of the G_i.
        gas[i] = collectedGas[i] / totalGas;
        fluidCase.gasComposition[i] = gas[i].value();
        // 28.9625 is the molecular weight of air; each term is divided before it is added.
        gasGravity = ((molecularWeight[i] * gas[i]) / 28.9625f) + gasGravity;
        heatingValue = (kGrossHeatingValue[i] * gas[i]) + heatingValue;
    }
    fluidCase.separatorGasGravity = gasGravity.value();
    fluidCase.separatorGasHeatingValue = heatingValue.value();

    const Real plusMolecularWeight = fluidCase.plusMolecularWeight;
    const Real plusSpecificGravity = fluidCase.plusSpecificGravity;
    // The whole reservoir fluid is taken as one liquid at reservoir conditions.
    const Real reservoirDensity =
        liquidDensity(feed, Real(fluidCase.reservoirPressure), Real(fluidCase.reservoirTemperature),
                      plusMolecularWeight, plusSpecificGravity);
    const Real oilDensity = liquidDensity(oil, standardPressure, standardTemperature,
                                          plusMolecularWeight, plusSpecificGravity);

    // ft3 of reservoir fluid, and of stock tank oil, per lb-mole of reservoir fluid.
    const Real reservoirVolume = reservoirWeight / reservoirDensity;
    const Real oilVolume = (liquidMoles * oilWeight) / oilDensity;
    fluidCase.oilFormationVolumeFactor = (reservoirVolume / oilVolume).value();
    // 62.365 lb/ft3 is the density of water.
    fluidCase.stockTankOilGravity = ((141.5f / (oilDensity / 62.365f)) - 131.5f).value();
    // 5.615 ft3 to the barrel.
    fluidCase.gasOilRatio = ((gasVolume * 5.615f) / oilVolume).value();
    stockTankOilMoles = liquidMoles.value();
}

}  // namespace sepflash
