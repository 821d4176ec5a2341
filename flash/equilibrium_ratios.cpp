#include "flash/equilibrium_ratios.hpp"

namespace sepflash {

namespace {

// The heptanes-plus entries are worked out at every call.
constexpr ComponentValues kBFactor = toReals(kStandingB);
constexpr ComponentValues kBoilingPoint = toReals(kBoilingPointRankine);

}  // namespace

ComponentValues computeEquilibriumRatios(Real pressure, Real temperature) {
    const Real p = pressure;
    const Real t = temperature;

    // Pseudo carbon number of the heptanes-plus fraction and its b and Tb. The two products of
    // n are added to each other before the constant.
    const Real plusCarbonNumber = ((0.0075f * t) + (0.0016f * p)) + 7.3f;
    const Real n = plusCarbonNumber;
    const Real n2 = n * n;
    ComponentValues bFactor = kBFactor;
    ComponentValues boilingPointRankine = kBoilingPoint;
    bFactor[indexOf(ComponentIndex::heptanesPlus)] = ((324.0f * n) - (4.256f * n2)) + 1013.0f;
    boilingPointRankine[indexOf(ComponentIndex::heptanesPlus)] =
        ((59.85f * n) - (0.971f * n2)) + 301.0f;

    const Real p2 = p * p;
    const Real a = ((0.00045f * p) + (1.5e-7f * p2)) + 1.2f;
    // The pressure terms are summed first and their sum subtracted from 0.89.
    const Real c = 0.89f - ((0.00017f * p) + (3.5e-8f * p2));

    ComponentValues equilibriumRatios;
    for (std::size_t i = 0; i < equilibriumRatios.size(); ++i) {
        // 459.67, not 460: deg F to deg R.
        const Real f = ((1.0f / boilingPointRankine[i]) - (1.0f / (t + 459.67f))) * bFactor[i];
        const Real e = (c * f) + a;
        // The reciprocal of p is formed before the power, so a pressure of 0 is reported as
        // the division by zero even where the power would overflow.
        const Real reciprocalPressure = 1.0f / p;
        equilibriumRatios[i] = reciprocalPressure * pow10(e);
    }
    return equilibriumRatios;
}

}  // namespace sepflash
