#include "core/real.hpp"

namespace sepflash {

namespace {

// The double-precision power, exact to well under one unit in its last place, rounded once to
// single: the correctly rounded single power, whatever the platform's powf does. Values from
// the largest single value plus half a unit in its last place upwards round to infinity.
Real roundToSingle(double power) {
    constexpr double kOverflowBound = 0x1.ffffffp127;
    if (!(std::fabs(power) < kOverflowBound)) {
        throw FatalError::math(MathError::overflow);
    }
    return Real(static_cast<float>(power));
}

}  // namespace

Real pow(Real base, Real exponent) {
    const float x = base.value();
    const float y = exponent.value();
    if (y == 0.0f) {
        return Real(1.0f);
    }
    if (x < 0.0f) {
        throw FatalError::math(MathError::negativeToRealPower);
    }
    if (x == 0.0f) {
        if (y < 0.0f) {
            throw FatalError::math(MathError::zeroToNegativePower);
        }
        return Real(0.0f);
    }
    return roundToSingle(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

Real pow10(Real exponent) {
    return pow(Real(10.0f), exponent);
}

}  // namespace sepflash
