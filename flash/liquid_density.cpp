#include "flash/liquid_density.hpp"

namespace sepflash {

namespace {

constexpr ComponentValues kWeights = toReals(kDensityMolecularWeight);
constexpr ComponentValues kDensities = toReals(kComponentLiquidDensity);

constexpr std::size_t kMethane = indexOf(ComponentIndex::methane);
constexpr std::size_t kEthane = indexOf(ComponentIndex::ethane);
constexpr std::size_t kPropane = indexOf(ComponentIndex::propane);
constexpr std::size_t kPlus = indexOf(ComponentIndex::heptanesPlus);

}  // namespace

Real liquidDensity(const ComponentValues& x, Real p, Real temperature, Real plusMolecularWeight,
                   Real plusSpecificGravity) {
    ComponentValues m = kWeights;
    ComponentValues d = kDensities;
    m[kPlus] = plusMolecularWeight;
    // 62.365 lb/ft3 is the density of water.
    d[kPlus] = 62.365f * plusSpecificGravity;

    // Mass w3 and liquid volume u3 of the propane-plus portion per mole of mixture.
    Real w3 = 0.0f;
    Real u3 = 0.0f;
    for (std::size_t i = kPropane; i <= kPlus; ++i) {
        w3 = (m[i] * x[i]) + w3;
        u3 = ((m[i] * x[i]) / d[i]) + u3;
    }
    const Real w2 = (m[kEthane] * x[kEthane]) + w3;
    const Real w1 = (m[kMethane] * x[kMethane]) + w2;
    // Weight percent of methane in the methane-plus and of ethane in the ethane-plus portion.
    const Real wC1 = ((100.0f * x[kMethane]) * m[kMethane]) / w1;
    const Real wC2 = ((100.0f * x[kEthane]) * m[kEthane]) / w2;

    const Real rho3 = w3 / u3;
    const Real rho2 =
        (((1.0f - ((wC2 * 0.01386f) + ((wC2 * wC2) * 0.000082f))) * rho3) + (0.379f * wC2))
        + ((wC2 * wC2) * 0.0042f);
    const Real rhoPo =
        (((1.0f - ((wC1 * 0.012f) + ((wC1 * wC1) * 0.000158f))) * rho2) + (0.0133f * wC1))
        + ((wC1 * wC1) * 0.00058f);

    // Pressure correction, q in thousands of psia.
    const Real q = p / 1000.0f;
    const Real deltaRhoP = (((pow10(-(rhoPo * 0.0425f)) * 16.181f) + 0.167f) * q)
                           - ((((pow10(-(rhoPo * 0.0603f)) * 263.0f) + 0.299f) * (q * q)) * 0.01f);
    const Real rhoBs = rhoPo + deltaRhoP;

    // Temperature correction, t above 60 deg F. The power of rhoBs is taken even when t is 0.
    // The two terms are formed in the order written, so that a density at or below zero is
    // reported as the power error it is, whatever the other term would do.
    const Real t = temperature - 60.0f;
    const Real linearTerm = ((pow(rhoBs, -2.45f) * 152.4f) + 0.0133f) * t;
    const Real squareTerm = (0.0000081f - (pow10(-(0.0764f * rhoBs)) * 0.0622f)) * (t * t);
    const Real deltaRhoT = linearTerm - squareTerm;
    return rhoBs - deltaRhoT;
}

}  // namespace sepflash
