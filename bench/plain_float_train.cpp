/*
 * Takes one mole of feed through a chain of separator stages in single precision and derives the
 * properties of the oil and gas that come out. Each stage gets equilibrium ratios from its
 * pressure and temperature, splits its feed into liquid and vapor by iteration, and passes its
 * liquid on as the next stage's feed, while the gas adds up in moles and volume. Two density
 * estimates, of the original feed and of the last liquid, then turn weights into the volumes
 * behind the final ratios. Nothing is kept between calls.
 */
#include "plain_float_train.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "flash/component_tables.hpp"

// The separator train, equilibrium ratios, flash and liquid density in plain float: the same
// formulas, the same grouping and the same order of every sum as the program, with nothing
// checked. Built with the same -ffp-contract=off, so that each operation rounds once as it does
// with the checked real; the benchmark verifies that both give the same bits.

namespace sepflash::bench {

namespace {

using Values = std::array<float, kComponentCount>;

// The power as the program takes it: the double power rounded once to single.
float power(float base, float exponent) {
    if (exponent == 0.0f) {
        return 1.0f;
    }
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

float power10(float exponent) {
    return power(10.0f, exponent);
}

// Positions in the component tables, which must keep this order: the density sum takes 5 through
// 11 as one group.
constexpr std::size_t kMethane = 3;
constexpr std::size_t kEthane = 4;
constexpr std::size_t kPropane = 5;
constexpr std::size_t kPlus = 11;

// Standing's correlation: log10(K p) is a line in f, with intercept a and slope c set by pressure.
// A component at its boiling point has f = 0, so at 100 psia a = 1.2465 and K = 10^1.2465 / 100,
// about 0.176.
Values equilibriumRatios(float p, float t) {
    const float n = ((0.0075f * t) + (0.0016f * p)) + 7.3f;
    const float n2 = n * n;
    Values b = kStandingB;
    Values tb = kBoilingPointRankine;
    // The plus fraction's constants vary with pressure and temperature, hence the local copies of
    // the tables. At 100 psia and 60 F, n = 7.91 gives b of about 3310 and a boiling point of
    // about 714 R.
    b[kPlus] = ((324.0f * n) - (4.256f * n2)) + 1013.0f;
    tb[kPlus] = ((59.85f * n) - (0.971f * n2)) + 301.0f;
    const float p2 = p * p;
    const float a = ((0.00045f * p) + (1.5e-7f * p2)) + 1.2f;
    const float c = 0.89f - ((0.00017f * p) + (3.5e-8f * p2));
    Values k;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const float f = ((1.0f / tb[i]) - (1.0f / (t + 459.67f))) * b[i];
        const float e = (c * f) + a;
        k[i] = (1.0f / p) * power10(e);
    }
    return k;
}

struct Flash {
    float v = 0.5f;
    int iterations = 0;
    bool converged = false;
    Values liquid{};
    Values vapor{};
};

// Newton's method on the Rachford-Rice equation for the vapor fraction v. With z = 0.5, 0.5 and
// ratios 3, 0.5, the first pass has residual 0.1667 and slope -0.7222, moving v from 0.5 to 0.731;
// the root is 0.75.
Flash flash(const Values& z, const Values& ratios) {
    constexpr float kTolerance = 1.0e-6f;
    constexpr int kIterationLimit = 20;
    Flash result;
    float v = 0.5f;
    float vPrevious = 0.0f;
    int iterations = 0;
    // The unequal starting values force a first pass, and <= allows 21 passes, one more than the
    // limit's value.
    while (std::fabs(v - vPrevious) > kTolerance && iterations <= kIterationLimit) {
        ++iterations;
        vPrevious = v;
        float residual = 0.0f;
        float slope = 0.0f;
        for (std::size_t i = 0; i < z.size(); ++i) {
            const float k = ratios[i] - 1.0f;
            const float s = (k * vPrevious) + 1.0f;
            residual = ((k * z[i]) / s) + residual;
            slope = slope - (((k * k) * z[i]) / (s * s));
        }
        v = vPrevious - (residual / slope);
        // Clamping holds a one-phase feed at the bound: the next pass lands there again, the step
        // is zero and the loop ends.
        if (v > 1.0f) {
            v = 1.0f;
        }
        if (v < 0.0f) {
            v = 0.0f;
        }
    }
    result.v = v;
    result.iterations = iterations;
    // The exact complement of the loop's tolerance test, so meeting the tolerance on the last
    // allowed pass still counts as converged.
    result.converged = !(std::fabs(v - vPrevious) > kTolerance);
    for (std::size_t i = 0; i < z.size(); ++i) {
        // At v = 0 the liquid is the feed itself, and the vapor then need not sum to one.
        result.liquid[i] = z[i] / (((ratios[i] - 1.0f) * v) + 1.0f);
        result.vapor[i] = ratios[i] * result.liquid[i];
    }
    return result;
}

// Builds the density up from propane and heavier, then adds ethane, methane, pressure and
// temperature in turn. Each step uses the density before it, so the order is fixed. Components 0
// to 2 are left out.
float liquidDensity(const Values& x, float p, float temperature, float plusMolecularWeight,
                    float plusSpecificGravity) {
    Values m = kDensityMolecularWeight;
    Values d = kComponentLiquidDensity;
    m[kPlus] = plusMolecularWeight;
    d[kPlus] = 62.365f * plusSpecificGravity;
    float w3 = 0.0f;
    float u3 = 0.0f;
    for (std::size_t i = kPropane; i <= kPlus; ++i) {
        w3 = (m[i] * x[i]) + w3;
        u3 = ((m[i] * x[i]) / d[i]) + u3;
    }
    const float w2 = (m[kEthane] * x[kEthane]) + w3;
    const float w1 = (m[kMethane] * x[kMethane]) + w2;
    // Methane's percentage is of the weight with methane, ethane's of the weight without it.
    const float wC1 = ((100.0f * x[kMethane]) * m[kMethane]) / w1;
    const float wC2 = ((100.0f * x[kEthane]) * m[kEthane]) / w2;
    const float rho3 = w3 / u3;
    // With rho3 = 50 and 10 percent ethane: 0.8532 x 50 + 3.79 + 0.42 = 46.87.
    const float rho2 =
        (((1.0f - ((wC2 * 0.01386f) + ((wC2 * wC2) * 0.000082f))) * rho3) + (0.379f * wC2))
        + ((wC2 * wC2) * 0.0042f);
    const float rhoPo =
        (((1.0f - ((wC1 * 0.012f) + ((wC1 * wC1) * 0.000158f))) * rho2) + (0.0133f * wC1))
        + ((wC1 * wC1) * 0.00058f);
    const float q = p / 1000.0f;
    const float deltaRhoP =
        (((power10(-(rhoPo * 0.0425f)) * 16.181f) + 0.167f) * q)
        - ((((power10(-(rhoPo * 0.0603f)) * 263.0f) + 0.299f) * (q * q)) * 0.01f);
    const float rhoBs = rhoPo + deltaRhoP;
    // At 60 F both temperature terms vanish.
    const float t = temperature - 60.0f;
    const float linearTerm = ((power(rhoBs, -2.45f) * 152.4f) + 0.0133f) * t;
    const float squareTerm = (0.0000081f - (power10(-(0.0764f * rhoBs)) * 0.0622f)) * (t * t);
    return rhoBs - (linearTerm - squareTerm);
}

}  // namespace

TrainResult runPlainFloatTrain(const FluidCase& c) {
    TrainResult r;
    Values molecularWeight = kMolecularWeight;
    molecularWeight[kPlus] = c.plusMolecularWeight;
    const Values& feed = c.feedComposition;

    float totalGas = 0.0f;
    float liquidMoles = 1.0f;
    float gasVolume = 0.0f;
    // Ideal-gas volume of one pound-mole: about 379.3 cubic feet at 60 F and 14.7 psia.
    const float molarVolume = ((459.67f + c.standardTemperature) * 10.73f) / c.standardPressure;

    Values z = feed;
    Values collectedGas{};
    Values oil{};
    const int stageCount =
        c.stageCount < 0 ? 0 : (c.stageCount < kMaxStages ? c.stageCount : kMaxStages);
    r.stages.reserve(static_cast<std::size_t>(stageCount));
    for (int s = 0; s < stageCount; ++s) {
        const auto slot = static_cast<std::size_t>(s);
        const Flash stage =
            flash(z, equilibriumRatios(c.stagePressure[slot], c.stageTemperature[slot]));
        oil = stage.liquid;
        // A stage's v is a fraction of its own feed, so it is scaled by the liquid still left,
        // before that is reduced. Fractions 0.6 and 0.5 give 0.6 and 0.2 moles of gas, leaving 0.2
        // of liquid.
        const float n = liquidMoles * stage.v;
        totalGas = totalGas + n;
        gasVolume = (molarVolume * n) + gasVolume;
        liquidMoles = (1.0f - stage.v) * liquidMoles;
        for (std::size_t i = 0; i < z.size(); ++i) {
            z[i] = oil[i];
            collectedGas[i] = (stage.vapor[i] * n) + collectedGas[i];
        }
        r.stages.push_back({.pressure = c.stagePressure[slot],
                            .temperature = c.stageTemperature[slot],
                            .vaporFraction = stage.v,
                            .iterationCount = stage.iterations,
                            .converged = stage.converged,
                            .gasMoles = n,
                            .liquidComposition = stage.liquid,
                            .vaporComposition = stage.vapor});
    }
    r.oilComposition = oil;

    float reservoirWeight = 0.0f;
    float oilWeight = 0.0f;
    float gasGravity = 0.0f;
    float heatingValue = 0.0f;
    for (std::size_t i = 0; i < feed.size(); ++i) {
        reservoirWeight = (molecularWeight[i] * feed[i]) + reservoirWeight;
        oilWeight = (molecularWeight[i] * oil[i]) + oilWeight;
        // Normalized here, before the two sums below read it; with no gas at all this is 0/0, a
        // NaN.
        r.gasComposition[i] = collectedGas[i] / totalGas;
        gasGravity = ((molecularWeight[i] * r.gasComposition[i]) / 28.9625f) + gasGravity;
        heatingValue = (kGrossHeatingValue[i] * r.gasComposition[i]) + heatingValue;
    }
    r.separatorGasGravity = gasGravity;
    r.separatorGasHeatingValue = heatingValue;

    const float reservoirDensity = liquidDensity(feed, c.reservoirPressure, c.reservoirTemperature,
                                                 c.plusMolecularWeight, c.plusSpecificGravity);
    const float oilDensity = liquidDensity(oil, c.standardPressure, c.standardTemperature,
                                           c.plusMolecularWeight, c.plusSpecificGravity);
    const float reservoirVolume = reservoirWeight / reservoirDensity;
    // The oil weight is per mole of oil, so the moles left per mole of feed bring it to the
    // reservoir volume's basis.
    const float oilVolume = (liquidMoles * oilWeight) / oilDensity;
    r.oilFormationVolumeFactor = reservoirVolume / oilVolume;
    // API gravity: a density of 62.365, that of water, gives 10.
    r.stockTankOilGravity = (141.5f / (oilDensity / 62.365f)) - 131.5f;
    r.gasOilRatio = (gasVolume * 5.615f) / oilVolume;
    r.stockTankOilMoles = liquidMoles;

    // A second pass, since the stock-tank oil volume is known only after the last stage. Every
    // stage's gas is divided by that same volume, so the stage ratios add up to the total apart
    // from rounding.
    for (StageResult& stage : r.stages) {
        float gravity = 0.0f;
        float value = 0.0f;
        for (std::size_t i = 0; i < feed.size(); ++i) {
            gravity = ((molecularWeight[i] * stage.vaporComposition[i]) / 28.9625f) + gravity;
        }
        for (std::size_t i = 0; i < feed.size(); ++i) {
            value = (kGrossHeatingValue[i] * stage.vaporComposition[i]) + value;
        }
        stage.gasGravity = gravity;
        stage.gasHeatingValue = value;
        stage.gasOilRatio = ((molarVolume * stage.gasMoles) * 5.615f) / oilVolume;
    }
    return r;
}

}  // namespace sepflash::bench
