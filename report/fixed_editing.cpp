#include "report/fixed_editing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace sepflash {

namespace {

// |v| = 0.digits x 10^exponent, digits starting with a non-zero digit and without trailing
// zeros; zero is the digits "0" with exponent 0.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The leading kExpansionDigits digits of |v|, the last one rounded. A float widens to a double
// exactly, and to_chars at a given precision rounds from the exact binary value; which way an
// exact tie at the 17th digit goes cannot matter, since it only decides whether the 16th digit
// is even or odd and no later rounding looks that far.
Decimal expansion(float v) {
    const double magnitude = std::fabs(static_cast<double>(v));
    if (magnitude == 0.0) {
        return {"0", 0};
    }
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                            std::chars_format::scientific, kExpansionDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    // text is "d.ddddddddddddddde[+-]xx".
    const std::size_t e = text.find('e');
    Decimal result;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            result.digits.push_back(c);
        }
    }
    while (result.digits.size() > 1 && result.digits.back() == '0') {
        result.digits.pop_back();
    }
    int scientificExponent = 0;
    std::string_view exponentText = text.substr(e + 1);
    if (exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(),
                    scientificExponent);
    // d.ddd x 10^x is 0.dddd x 10^(x+1).
    result.exponent = scientificExponent + 1;
    return result;
}

// Keeps the first n digits of an expansion, rounding half away from zero on the digit after
// them; the result has no trailing zeros, and no digits at all when nothing is retained.
Decimal roundToDigits(const Decimal& x, int n) {
    if (n < 0 || x.digits == "0") {
        return {"", 0};
    }
    const auto kept = static_cast<std::size_t>(n);
    if (kept >= x.digits.size()) {
        return x;
    }
    Decimal result{x.digits.substr(0, kept), x.exponent};
    if (x.digits[kept] >= '5') {
        std::size_t i = kept;
        for (; i > 0; --i) {
            if (result.digits[i - 1] != '9') {
                ++result.digits[i - 1];
                break;
            }
            result.digits[i - 1] = '0';
        }
        if (i == 0) {
            // Every retained digit was 9 (or none was retained): the carry leaves a single 1
            // one place further left.
            result.digits.assign(1, '1');
            ++result.exponent;
        }
    }
    while (!result.digits.empty() && result.digits.back() == '0') {
        result.digits.pop_back();
    }
    return result;
}

}  // namespace

std::string formatIntegerField(std::int32_t v, int w) {
    if (w < 1) {
        return {};
    }
    const auto magnitude = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(v)));
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    std::string field;
    if (v < 0) {
        field.push_back('-');
    }
    field.append(buffer, end);
    const auto width = static_cast<std::size_t>(w);
    if (field.size() > width) {
        return std::string(width, '*');
    }
    return std::string(width - field.size(), ' ') + field;
}

std::string formatFixedField(float v, int w, int d) {
    std::string field;
    appendFixedField(field, v, w, d);
    return field;
}

std::string formatFixedFieldByExpansion(float v, int w, int d) {
    if (w < 1 || d < 0) {
        return {};
    }
    const auto width = static_cast<std::size_t>(w);
    if (!std::isfinite(v)) {
        return std::string(width, '*');
    }
    const Decimal exact = expansion(v);
    Decimal rounded = roundToDigits(exact, std::min(d + exact.exponent, kRealSignificantDigits));
    const bool zero = rounded.digits.empty();
    if (zero) {
        rounded.exponent = 0;
    }
    // A zero loses its sign whatever the sign of v: -0.0 and a negative value too small for
    // the field both print without "-".
    const bool negative = !zero && std::signbit(v);
    int integerDigits = rounded.exponent > 0 ? rounded.exponent : 0;
    if (integerDigits == 0 && d == 0) {
        integerDigits = 1;
    }
    const int neededColumns = (negative ? 1 : 0) + integerDigits + 1 + d;
    if (static_cast<std::size_t>(neededColumns) > width) {
        return std::string(width, '*');
    }

    // The first retained digit has the place value 10^(exponent-1), so the digit at place
    // 10^p is retained digit (exponent - 1 - p); places outside the retained digits hold 0.
    const auto digitAt = [&rounded](int place) {
        const int index = rounded.exponent - 1 - place;
        if (index < 0 || index >= static_cast<int>(rounded.digits.size())) {
            return '0';
        }
        return rounded.digits[static_cast<std::size_t>(index)];
    };
    std::string field(width - static_cast<std::size_t>(neededColumns), ' ');
    if (negative) {
        field.push_back('-');
    }
    for (int place = integerDigits - 1; place >= 0; --place) {
        field.push_back(digitAt(place));
    }
    field.push_back('.');
    for (int place = -1; place >= -d; --place) {
        field.push_back(digitAt(place));
    }
    return field;
}

}  // namespace sepflash
