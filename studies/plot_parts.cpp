#include "studies/plot_parts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <sepflash/sepflash.hpp>
#include "core/concat.hpp"
#include "report/data_text.hpp"

namespace sepflash::svg {

namespace {

// The significant digits of a label in the exponent form, unless its tick needs more to differ
// from its neighbours.
constexpr int kExponentFormDigits = 6;

// The power of ten of v's leading digit: 2 for 500, -1 for 0.25.
int leadingPower(double v) {
    // The slack keeps a power of ten that log10 misses by a rounding, 0.001, in its own decade.
    return static_cast<int>(std::floor(std::log10(std::fabs(v)) + 1e-9));
}

}  // namespace

std::string fixedText(double v, int decimals) {
    std::array<char, 400> text{};
    // Adding 0.0 turns -0.0 into 0.0, so that no "-0" is shown.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), v + 0.0,
                                      std::chars_format::fixed, decimals);
    return std::string(text.data(), result.ptr);
}

std::string at(double v) {
    return fixedText(v, 1);
}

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

int stepDecimals(double step) {
    return std::max(0, -leadingPower(step));
}

std::string tickText(double tick, double step) {
    if (step >= 1e6 || step < 1e-4) {
        // As many significant digits as reach the step's own, so that neighbours differ: ticks
        // 1e13 apart by 1e6 need eight. The general form drops the zeros after the last digit.
        const int digits = tick == 0.0 ? 1
                                       : std::max(kExponentFormDigits,
                                                  leadingPower(tick) - leadingPower(step) + 1);
        std::array<char, 64> text{};
        const auto result = std::to_chars(text.data(), text.data() + text.size(), tick + 0.0,
                                          std::chars_format::general, digits);
        return std::string(text.data(), result.ptr);
    }
    return fixedText(tick, stepDecimals(step));
}

std::string tableValue(float value, int decimals) {
    // The tools' table cell: 11 columns, a value too wide for them in its shortest form.
    constexpr int kCellWidth = 11;
    std::string cell;
    appendValue(cell, value, FigureKind::real, tableFormat(kCellWidth, decimals, true));
    return cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
}

int figureDecimals(std::string_view figure) {
    return findCaseFigure(figure)->decimals;
}

std::string shortest(float v) {
    return shortestDecimal(v);
}

std::string documentStart(int width, int height, std::string_view title) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return concat(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"",
        w, "\" height=\"", h, "\" viewBox=\"0 0 ", w, " ", h,
        "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" "
        "font-size=\"12\">\n<title>",
        escaped(title), "</title>\n<rect width=\"", w, "\" height=\"", h, "\" fill=\"#fff\"/>\n");
}

Scale roundedScale(double low, double high, int count, double pixelLow, double pixelHigh) {
    Scale scale;
    scale.step = niceStep(high - low, count);
    scale.low = std::floor(low / scale.step) * scale.step;
    scale.high = std::ceil(high / scale.step) * scale.step;
    scale.pixelLow = pixelLow;
    scale.pixelHigh = pixelHigh;
    return scale;
}

std::vector<double> Scale::ticks() const {
    std::vector<double> values;
    const double slack = step * 1e-6;
    for (double k = std::ceil((low - slack) / step); k * step <= high + slack; k += 1.0) {
        values.push_back(k * step);
    }
    return values;
}

void Builder::line(double x1, double y1, double x2, double y2, std::string_view attributes) {
    add("<line x1=\"", at(x1), "\" y1=\"", at(y1), "\" x2=\"", at(x2), "\" y2=\"", at(y2), "\" ",
        attributes, "/>\n");
}

void Builder::label(double x, double y, std::string_view anchor, std::string_view words,
                    std::string_view attributes) {
    add("<text x=\"", at(x), "\" y=\"", at(y), "\" text-anchor=\"", anchor, "\"");
    if (!attributes.empty()) {
        add(" ", attributes);
    }
    add(">", escaped(words), "</text>\n");
}

}  // namespace sepflash::svg
