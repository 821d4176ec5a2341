#include "core/real.hpp"

namespace sepflash {

namespace {

// The platform's double-precision power rounded once to single. The double is within a few
// units in its own last place, so the single is within one unit in its last place and is the
// correctly rounded one except when the exact power lies that close to a halfway point between
// two singles; powf plays no part. Values from the largest single value plus half a unit in
// its last place upwards round to infinity.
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
