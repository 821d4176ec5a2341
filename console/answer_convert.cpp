#include "console/answer_convert.hpp"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace sepflash {

namespace {

constexpr bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isExponentLetter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Past this an exponent only keeps growing in ways that change no outcome: it already exceeds
// any number of digits a line can hold, so 10,000 exponent digits cost 10,000 steps and no
// overflow.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// The combined exponent (written exponent minus the digits after the point) may not pass this.
constexpr std::int64_t kLargestCombinedExponent = 400;

// Beyond these decimal orders of magnitude the outcome is known without converting: at 10^39
// and above the value is out of range, below 10^-400 it is under the smallest double.
constexpr std::int64_t kOutOfRangeOrder = 39;
constexpr std::int64_t kBelowDoubleOrder = -400;

// A real answer split by the grammar: sign, mantissa digits on each side of the point, and the
// written exponent (saturated at kExponentCap).
struct RealText {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::int64_t exponent = 0;
};

std::string_view digitRun(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && isDecimalDigit(text[pos])) {
        ++pos;
    }
    return text.substr(start, pos - start);
}

Read<RealText> splitReal(std::string_view text) {
    RealText real;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        real.negative = text[pos] == '-';
        ++pos;
    }
    real.integerDigits = digitRun(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        real.fractionDigits = digitRun(text, pos);
    }
    if (pos < text.size() && text[pos] == '.') {
        return refuse<RealText>(AnswerFault::twoDecimalPoints);
    }
    if (real.integerDigits.empty() && real.fractionDigits.empty()) {
        return refuse<RealText>(AnswerFault::noMantissaDigits);
    }
    if (pos == text.size()) {
        return {real};
    }

    // Here the mantissa has a digit, so a minus sign is not the first character: it gets the
    // implied exponent letter of "1.5-3". A plus sign gets none and is refused below.
    bool negativeExponent = false;
    if (text[pos] == '-') {
        negativeExponent = true;
        ++pos;
    } else if (isExponentLetter(text[pos])) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
    } else {
        return refuse<RealText>(AnswerFault::strayRealCharacter);
    }
    const std::string_view exponentDigits = digitRun(text, pos);
    if (exponentDigits.empty()) {
        return refuse<RealText>(AnswerFault::exponentWithoutDigits);
    }
    if (pos != text.size()) {
        return refuse<RealText>(AnswerFault::strayRealCharacter);
    }
    std::int64_t exponent = 0;
    for (const char c : exponentDigits) {
        if (exponent < kExponentCap) {
            exponent = (exponent * 10) + (c - '0');
        }
    }
    real.exponent = negativeExponent ? -exponent : exponent;
    return {real};
}

std::int64_t saturatedCount(std::size_t count) {
    return count < static_cast<std::size_t>(kExponentCap) ? static_cast<std::int64_t>(count)
                                                          : kExponentCap;
}

// The single-precision value of a real answer; the only double -> float conversion of the
// program, so the range check and the flush of tiny values live here.
Read<float> toSingle(double value) {
    if (std::fabs(value) > kLargestRealAnswer) {
        return refuse<float>(AnswerFault::realOutOfRange);
    }
    const float single = static_cast<float>(value);  // to nearest, ties to even
    if (std::fabs(single) < FLT_MIN) {
        return {0.0f};
    }
    return {single};
}

// The largest power of ten a double holds exactly, and the largest integer below which every
// integer is a double.
constexpr int kLargestExactPowerOfTen = 22;
constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;
constexpr std::array<double, kLargestExactPowerOfTen + 1> kExactPowersOfTen = [] {
    std::array<double, kLargestExactPowerOfTen + 1> powers{};
    double p = 1.0;
    for (double& power : powers) {
        power = p;
        p *= 10.0;
    }
    return powers;
}();

// The nearest double to a mantissa of at most 15 significant digits times 10^scale with
// |scale| <= 22, or nothing. Both are exact doubles, so one multiplication or division rounds
// the exact decimal value once, to the double std::from_chars gives (Clinger's fast path).
std::optional<double> exactDecimal(const RealText& real, std::int64_t scale) {
    std::uint64_t mantissa = 0;
    int digits = 0;  // significant digits taken so far, counted from the first non-zero one
    for (const std::string_view run : {real.integerDigits, real.fractionDigits}) {
        for (const char c : run) {
            if (digits == 0 && c == '0') {
                continue;
            }
            if (++digits > 15) {
                return std::nullopt;
            }
            mantissa = (mantissa * 10) + static_cast<std::uint64_t>(c - '0');
        }
    }
    if (mantissa == 0) {
        return 0.0;
    }
    while (mantissa % 10 == 0) {
        mantissa /= 10;
        ++scale;
    }
    if (mantissa >= kLargestExactInteger || scale > kLargestExactPowerOfTen
        || scale < -kLargestExactPowerOfTen) {
        return std::nullopt;
    }
    const auto m = static_cast<double>(mantissa);
    return scale >= 0 ? m * kExactPowersOfTen[static_cast<std::size_t>(scale)]
                      : m / kExactPowersOfTen[static_cast<std::size_t>(-scale)];
}

Read<float> fromSplitText(const RealText& real);

}  // namespace

Read<float> toReal(std::string_view text) {
    const Read<RealText> split = splitReal(text);
    if (!split) {
        return refuse<float>(split.fault);
    }
    const RealText& real = split.value;
    const std::int64_t scale = real.exponent - saturatedCount(real.fractionDigits.size());
    if (scale > kLargestCombinedExponent) {
        return refuse<float>(AnswerFault::exponentAbove400);
    }
    if (const std::optional<double> value = exactDecimal(real, scale)) {
        if (*value == 0.0) {
            return {0.0f};
        }
        return toSingle(real.negative ? -*value : *value);
    }
    return fromSplitText(real);
}

Read<float> toRealFromDecimalText(std::string_view text) {
    const Read<RealText> split = splitReal(text);
    if (!split) {
        return refuse<float>(split.fault);
    }
    return fromSplitText(split.value);
}

namespace {

Read<float> fromSplitText(const RealText& real) {
    // value = digits * 10^scale, with digits the mantissa without its point.
    std::int64_t scale = real.exponent - saturatedCount(real.fractionDigits.size());
    if (scale > kLargestCombinedExponent) {
        return refuse<float>(AnswerFault::exponentAbove400);
    }
    std::string digits;
    digits.reserve(real.integerDigits.size() + real.fractionDigits.size());
    digits.append(real.integerDigits).append(real.fractionDigits);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return {0.0f};
    }
    const std::size_t last = digits.find_last_not_of('0');
    scale += saturatedCount(digits.size() - 1 - last);
    digits.erase(last + 1);
    digits.erase(0, first);

    // digits * 10^scale lies in [10^(n-1+scale), 10^(n+scale)) for n significant digits.
    const std::int64_t significant = saturatedCount(digits.size());
    if (significant - 1 + scale >= kOutOfRangeOrder) {
        return refuse<float>(AnswerFault::realOutOfRange);
    }
    if (significant + scale < kBelowDoubleOrder) {
        return {0.0f};
    }
    digits += 'e';
    digits += std::to_string(scale);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Orders of magnitude above 10^39 were refused, so this is an underflow.
        value = 0.0;
    }
    return toSingle(real.negative ? -value : value);
}

}  // namespace

Read<float> toReal(const ScannedValue& value) {
    if (value.form == ValueForm::quoted) {
        return refuse<float>(AnswerFault::quotedReal);
    }
    return toReal(value.text);
}

Read<std::int32_t> toInteger(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view digits = text.substr(pos);

    std::int64_t base = 10;
    if (const std::size_t mark = digits.find('#'); mark != std::string_view::npos) {
        base = 0;
        for (const char c : digits.substr(0, mark)) {
            if (!isDecimalDigit(c)) {
                return refuse<std::int32_t>(AnswerFault::baseNotDecimal);
            }
            if (base <= 36) {
                base = (base * 10) + (c - '0');
            }
        }
        if (base == 0) {
            base = 16;
        }
        if (base > 36) {
            return refuse<std::int32_t>(AnswerFault::baseAbove36);
        }
        digits.remove_prefix(mark + 1);
    }

    std::int64_t magnitude = 0;
    for (const char c : digits) {
        std::int64_t digit = base;  // not a digit of any base
        if (isDecimalDigit(c)) {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'Z') {
            digit = (c - 'A') + 10;
        } else if (c >= 'a' && c <= 'z') {
            digit = (c - 'a') + 10;
        } else if (c == '#') {
            return refuse<std::int32_t>(AnswerFault::secondRadixMark);
        }
        if (digit >= base) {
            return refuse<std::int32_t>(AnswerFault::notDigitOfBase);
        }
        magnitude = (magnitude * base) + digit;
        if (magnitude > std::numeric_limits<std::int32_t>::max()) {
            return refuse<std::int32_t>(AnswerFault::integerOutOfRange);
        }
    }
    const auto value = static_cast<std::int32_t>(magnitude);
    return {negative ? -value : value};
}

Read<std::int32_t> toInteger(const ScannedValue& value) {
    return toInteger(value.text);
}

}  // namespace sepflash
