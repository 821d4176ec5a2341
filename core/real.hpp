#pragma once

// The checked single-precision real through which all calculation goes.
//
// Each operation is one IEEE 754 single operation rounded to nearest, ties to even, so that a
// formula written with Real evaluates exactly in the order written: float sums are not
// associative, and the grouping of every formula is part of its result. An infinity or a NaN
// never escapes: a division by zero or an overflow throws the matching FatalError, and a result
// below the smallest normal single value becomes 0.0 without any report.

#include <bit>
#include <cfloat>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

#include "core/fatal_error.hpp"

static_assert(std::numeric_limits<float>::is_iec559, "IEEE 754 single precision is required");
static_assert(FLT_EVAL_METHOD == 0, "no wider intermediates: each operation rounds to float");

namespace sepflash {

class Real {
public:
    constexpr Real() = default;
    // Implicit, so that a float literal (1.0f) stands in a formula as it stands in the equation.
    constexpr Real(float v) : v_(flushTiny(v)) {}  // NOLINT(google-explicit-constructor)
    // A double or int would be converted silently; make it a compile error instead.
    template <class T>
    Real(T) = delete;

    constexpr float value() const { return v_; }

    friend Real operator+(Real a, Real b) { return checked(a.v_ + b.v_); }
    friend Real operator-(Real a, Real b) { return checked(a.v_ - b.v_); }
    friend Real operator*(Real a, Real b) { return checked(a.v_ * b.v_); }
    friend Real operator/(Real a, Real b) {
        // Before the division, so that the hardware never divides by zero.
        if (b.v_ == 0.0f) {
            throw FatalError::math(MathError::divideByZero);
        }
        return checked(a.v_ / b.v_);
    }
    friend constexpr Real operator-(Real a) { return Real(-a.v_); }

    friend constexpr bool operator==(Real a, Real b) { return a.v_ == b.v_; }
    friend constexpr std::partial_ordering operator<=>(Real a, Real b) { return a.v_ <=> b.v_; }

private:
    // Operands are always finite, so an infinite result can only be an overflow.
    //
    // A normal result, by far the most common, needs neither test: one comparison of its
    // magnitude's bits finds it, and the two tests are made only for the rest (zero, a result
    // below the smallest normal, an infinity).
    static Real checked(float r) {
        constexpr std::uint32_t kSmallestNormal = 0x00800000u;  // FLT_MIN
        constexpr std::uint32_t kInfinity = 0x7F800000u;
        const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(r) & 0x7FFFFFFFu;
        if (magnitude - kSmallestNormal < kInfinity - kSmallestNormal) [[likely]] {
            return normal(r);
        }
        if (std::isinf(r)) {
            throw FatalError::math(MathError::overflow);
        }
        return Real(r);
    }
    // A value already known to be normal, which flushTiny would leave as it is.
    static constexpr Real normal(float r) {
        Real x;
        x.v_ = r;
        return x;
    }
    static constexpr float flushTiny(float r) { return (r < FLT_MIN && r > -FLT_MIN) ? 0.0f : r; }

    float v_ = 0.0f;
};

// |x|
inline Real abs(Real x) {
    return Real(std::fabs(x.value()));
}

// base raised to a real exponent: the correctly rounded single value of the exact power (to
// nearest, ties to even), from this library's own double and double-double arithmetic, so that
// no platform's pow plays a part and the bits are the same with every compiler and library.
// For the two powers the method uses, 10^e and x^-2.45f, this is proven on every single input:
// tools/verify_powers compares each with MPFR's correctly rounded value, and its run over every
// input finds none misrounded (bench/README.md). For other exponents it rests on the error
// bounds in real.cpp: exact halfway points between two singles are recognised, and the result is
// correct whenever the exact power lies further than 2^-91 (relative) from a halfway point.
// x^0 is 1 for every x; a negative base with any other exponent, and zero raised to a negative
// exponent, end the run; so does a power beyond the largest single value. A power below the
// smallest normal single becomes 0.
Real pow(Real base, Real exponent);

// Ten raised to e: the value of pow(10, e), with log2(10) from a constant instead of the
// logarithm.
Real pow10(Real exponent);

}  // namespace sepflash
