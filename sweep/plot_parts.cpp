/*
 * Supplies the sweep's plots with number text, tick positions and SVG elements. An axis takes its
 * step from niceStep; Scale::ticks lists the multiples of that step, and tickText labels each with
 * decimals derived from the same step.
 */
#include "sweep/plot_parts.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace sepflash {

std::string fixedText(double v, int decimals) {
    std::array<char, 64> text{};
    // Adding 0.0 turns -0.0 into 0.0, so that no "-0" is shown.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), v + 0.0,
                                      std::chars_format::fixed, decimals);
    return std::string(text.data(), result.ptr);
}

std::string at(double v) {
    return fixedText(v, 1);
}

// Works on raw text: passing a result through again would turn "&amp;" into "&amp;amp;".
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

double niceStep(double span, int count) {
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double scaled = raw / magnitude;
    const double factor = scaled < 1.5 ? 1.0 : scaled < 3.0 ? 2.0 : scaled < 7.0 ? 5.0 : 10.0;
    return factor * magnitude;
}

int decimalsOf(double step) {
    // A step of 0.05 gives 2 decimals, one of 20 gives 0. The 1e-9 keeps a power of ten whose
    // logarithm lands just under a whole number from gaining a decimal.
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

std::string tickText(double tick, double step) {
    // Judged by the step, not the tick, so that one axis keeps one style.
    if (step >= 1e6 || step < 1e-4) {
        std::array<char, 64> text{};
        const auto result = std::to_chars(text.data(), text.data() + text.size(), tick + 0.0,
                                          std::chars_format::general, 6);
        return std::string(text.data(), result.ptr);
    }
    return fixedText(tick, decimalsOf(step));
}

std::vector<double> Scale::ticks() const {
    std::vector<double> values;
    // Without slack, 3 * 0.1 comes out just above 0.3 and the last tick would be lost. Multiplying
    // k afresh keeps rounding errors from adding up.
    const double slack = step * 1e-6;
    for (double k = std::ceil((low - slack) / step); k * step <= high + slack; k += 1.0) {
        values.push_back(k * step);
    }
    return values;
}

void SvgBuilder::line(double x1, double y1, double x2, double y2, std::string_view attributes) {
    add("<line x1=\"", at(x1), "\" y1=\"", at(y1), "\" x2=\"", at(x2), "\" y2=\"", at(y2), "\" ",
        attributes, "/>\n");
}

// The words are escaped here; anchor and attributes go in as they are and must already be valid
// markup.
void SvgBuilder::label(double x, double y, std::string_view anchor, std::string_view words,
                       std::string_view attributes) {
    add("<text x=\"", at(x), "\" y=\"", at(y), "\" text-anchor=\"", anchor, "\"");
    if (!attributes.empty()) {
        add(" ", attributes);
    }
    add(">", escaped(words), "</text>\n");
}

}  // namespace sepflash
