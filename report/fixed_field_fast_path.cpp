#include "report/fixed_editing.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace sepflash {

namespace {

__extension__ typedef unsigned __int128 Wide;

// The exact value of a float in the fast range is M * 5^k with M < 2^24 and k <= 40: below
// 2^24 * 5^40 < 10^36.
constexpr int kMostNegativeExponent = -40;
constexpr int kMostPositiveExponent = 39;
constexpr float kFastLimit = 1e12f;
constexpr int kMostDecimals = 6;
constexpr int kExpansionLength = kExpansionDigits;

constexpr std::array<Wide, 39> kPowersOfTen = [] {
    std::array<Wide, 39> powers{};
    Wide p = 1;
    for (Wide& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

constexpr std::array<Wide, 41> kPowersOfFive = [] {
    std::array<Wide, 41> powers{};
    Wide p = 1;
    for (Wide& power : powers) {
        power = p;
        p *= 5;
    }
    return powers;
}();

// The number of decimal digits of n >= 1.
int digitCount(Wide n) {
    const auto high = static_cast<std::uint64_t>(n >> 64);
    const int bitLength = high != 0 ? 128 - std::countl_zero(high)
                                    : 64 - std::countl_zero(static_cast<std::uint64_t>(n));
    // bitLength * log10(2), rounded down (1233 / 4096 is log10(2) to within 1e-5): the count
    // is this or one more.
    const int estimate = (bitLength * 1233) >> 12;
    return n >= kPowersOfTen[static_cast<std::size_t>(estimate)] ? estimate + 1 : estimate;
}

std::uint64_t powerOfTen(int n) {
    return static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(n)]);
}

// x / 10^p for 0 <= p <= 19, each by its constant, which the compiler turns into a
// multiplication: a division by a variable would cost as much as the rest of an edit.
template <std::size_t... p>
constexpr auto makeDivisions(std::index_sequence<p...>) {
    using Division = std::uint64_t (*)(std::uint64_t);
    return std::array<Division, sizeof...(p)>{
        [](std::uint64_t x) { return x / static_cast<std::uint64_t>(kPowersOfTen[p]); }...};
}
constexpr auto kDivisions = makeDivisions(std::make_index_sequence<20>());

std::uint64_t divideByPowerOfTen(std::uint64_t x, int p) {
    return kDivisions[static_cast<std::size_t>(p)](x);
}

}  // namespace

void appendFixedField(std::string& out, float v, int w, int d) {
    const float magnitude = std::fabs(v);
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 23);
    // M * 2^exponent, as the float's fields give it (a subnormal has no hidden bit).
    const std::uint32_t mantissa = (bits & 0x7FFFFFu) | (biased == 0 ? 0u : 0x800000u);
    const int exponent = (biased == 0 ? 1 : biased) - 150;
    const bool fast =
        w >= 1 && d >= 0 && d <= kMostDecimals && magnitude < kFastLimit
        && (magnitude == 0.0f
            || (exponent >= kMostNegativeExponent && exponent <= kMostPositiveExponent));
    if (!fast) {
        out += formatFixedFieldByExpansion(v, w, d);
        return;
    }

    // magnitude = 0.q x 10^e with q the 16 significant digits.
    std::uint64_t q = 0;
    int e = 0;
    if (magnitude != 0.0f) {
        Wide exact = mantissa;
        int fractionDigits = 0;
        if (exponent >= 0) {
            exact <<= exponent;
        } else {
            exact *= kPowersOfFive[static_cast<std::size_t>(-exponent)];
            fractionDigits = -exponent;
        }
        int length = digitCount(exact);
        // Only a value with a fraction has more than 16 digits below kFastLimit, and then the
        // dropped digits are fewer than its fraction digits.
        if (length > kExpansionLength) {
            // exact / 10^s = M * 5^(k - s) / 2^s: a shift instead of a division.
            const auto dropped = static_cast<std::size_t>(length - kExpansionLength);
            const Wide scaled =
                Wide(mantissa) * kPowersOfFive[static_cast<std::size_t>(fractionDigits) - dropped];
            Wide kept = scaled >> dropped;
            if (((scaled >> (dropped - 1)) & 1u) != 0) {
                ++kept;
            }
            if (kept == kPowersOfTen[kExpansionLength]) {
                kept = kPowersOfTen[kExpansionLength - 1];
                ++length;
            }
            q = static_cast<std::uint64_t>(kept);
        } else {
            q = static_cast<std::uint64_t>(
                exact * kPowersOfTen[static_cast<std::size_t>(kExpansionLength - length)]);
        }
        e = length - fractionDigits;
    }

    // The retained digits, rounded half away from zero on the next digit; the last of them
    // has the place value 10^(e - n).
    const int n = std::min(d + e, kRealSignificantDigits);
    std::uint64_t retained = 0;
    if (q != 0 && n >= 0) {
        retained =
            divideByPowerOfTen(q + 5 * powerOfTen(kExpansionLength - 1 - n), kExpansionLength - n);
    }
    const bool zero = retained == 0;
    // The value in units of the d-th decimal place; e - n + d >= 0 since n <= d + e.
    const std::uint64_t units = zero ? 0 : retained * powerOfTen(e - n + d);
    const std::uint64_t integerPart = divideByPowerOfTen(units, d);
    const std::uint64_t fractionPart = units - integerPart * powerOfTen(d);

    int integerDigits = integerPart == 0 ? 0 : digitCount(integerPart);
    if (integerDigits == 0 && d == 0) {
        integerDigits = 1;
    }
    const bool negative = !zero && std::signbit(v);
    const int needed = (negative ? 1 : 0) + integerDigits + 1 + d;
    if (needed > w) {
        out.append(static_cast<std::size_t>(w), '*');
        return;
    }
    // The field is made right to left in one buffer and appended whole, blanks included, when
    // it fits there.
    std::array<char, 48> field;
    std::size_t end = field.size();
    std::uint64_t digits = fractionPart;
    for (int i = 0; i < d; ++i) {
        field[--end] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    field[--end] = '.';
    digits = integerPart;
    for (int i = 0; i < integerDigits; ++i) {
        field[--end] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    if (negative) {
        field[--end] = '-';
    }
    const auto blanks = static_cast<std::size_t>(w - needed);
    if (blanks <= end) {
        end -= blanks;
        std::fill_n(field.begin() + static_cast<std::ptrdiff_t>(end), blanks, ' ');
    } else {
        out.append(blanks, ' ');
    }
    out.append(field.data() + end, field.size() - end);
}

}  // namespace sepflash
