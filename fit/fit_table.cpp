/*
 * Writes a finished fit as text in two forms, computing nothing of the fit itself. fitTable lays
 * out a title, a summary of the case against the fit and one row per measured figure in padded
 * columns, with figures rounded for reading. fitCsv gives the same values unrounded as nine-field
 * records. What has no value shows as "-" in the table's summary and residuals and as an empty
 * field in the CSV, and both withhold the fitted heptanes-plus values when the search found none.
 */
#include "fit/fit_table.hpp"

#include <charconv>
#include <cmath>
#include <iterator>

#include "toolkit/text.hpp"

namespace sepflash {

namespace {

constexpr std::size_t kValueWidth = 11;
// The longest figure name the tests file takes, oil_formation_volume_factor, has 27 characters, so
// one blank still follows it.
constexpr std::size_t kNameWidth = 28;
// The heptanes plus and the objective, the case's and the fit's.
constexpr std::size_t kSummaryWidth = 13;

// Decimals of the table's figures, as the sweep's tables print them.
int decimalsOf(std::string_view figure) {
    if (figure == "oil_formation_volume_factor" || figure == "separator_gas_gravity") {
        return 4;
    }
    // Any other name, the empty one included, gets the single decimal of a gas-oil ratio.
    return figure == "stock_tank_oil_gravity" ? 2 : 1;
}

// Text is never cut: one that fills or exceeds the width gets a single blank before it and pushes
// the rest of the row right. Eleven characters in a width of 11 therefore take 12 columns.
void appendRight(std::string& line, std::string_view text, std::size_t width = kValueWidth) {
    line.append(text.size() < width ? width - text.size() : 1, ' ');
    line += text;
}

void appendLeft(std::string& line, std::string_view text, std::size_t width) {
    line += text;
    line.append(text.size() < width ? width - text.size() : 1, ' ');
}

// The value with the decimals, without the blanks before it; "-" for none.
std::string trimmedField(float value, int decimals) {
    std::string text = formatValue(value, FigureKind::real, tableFormat(16, decimals));
    // The blanks go because appendRight does the aligning. A text of blanks alone becomes empty,
    // since erase accepts npos as its count.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

std::string figureText(float value, int decimals) {
    return trimmedField(value, decimals);
}

// A residual as a signed percentage: "+1.25%", "-.40%", ".00%".
std::string residualText(double residual) {
    if (std::isnan(residual)) {
        return "-";
    }
    const auto percent = static_cast<float>(residual * 100.0);
    std::string text = trimmedField(percent, 2);
    // The sign depends on the rounded text, not just on the value: a residual of 0.00004 is 0.004
    // percent, which prints as zero and so gets no plus.
    if (percent > 0.0f && text.find_first_of("123456789") != std::string::npos) {
        text.insert(0, "+");
    }
    return text + "%";
}

// Six significant digits: the objective spans many orders of magnitude.
std::string objectiveText(double objective) {
    if (std::isnan(objective)) {
        return "-";
    }
    if (std::isinf(objective)) {
        return "fault";
    }
    char text[32];
    // to_chars writes no terminator, so the string is built up to the returned end. Six digits
    // with sign, point and exponent take at most 13 characters, well within the buffer.
    return {text,
            std::to_chars(text, std::end(text), objective, std::chars_format::general, 6).ptr};
}

// The ranges come from the result, because the request's bounds are optional and may be empty.
std::string titleOf(const FitRequest& request, const FitResult& result, std::size_t testCount) {
    std::string title =
        joinText("Heptanes plus fitted to ", std::to_string(testCount),
                 testCount == 1 ? " test" : " tests", ", ", std::to_string(result.figures.size()),
                 result.figures.size() == 1 ? " measured figure" : " measured figures",
                 ": molecular weight from ", shortestText(result.lowestMolecularWeight), " to ",
                 shortestText(result.highestMolecularWeight), " lb/lb-mole");
    if (request.fitSpecificGravity) {
        title += joinText(", specific gravity from ", shortestText(result.lowestSpecificGravity),
                          " to ", shortestText(result.highestSpecificGravity));
    }
    return joinText(title, "; ", std::to_string(result.candidates), " candidates, ",
                    std::to_string(result.trains), result.trains == 1 ? " train" : " trains");
}

// NaN and infinity both leave the field empty, so an objective the table shows as "fault" is blank
// in the CSV. The caller writes the commas, which keeps the columns in place.
void appendShortestOrEmpty(std::string& record, double value) {
    if (std::isfinite(value)) {
        appendShortestText(record, value);
    }
}

void appendShortestOrEmpty(std::string& record, float value) {
    if (std::isfinite(value)) {
        appendShortestText(record, value);
    }
}

}  // namespace

std::string fitTable(const FluidCase& fluidCase, const FitRequest& request, const FitResult& result,
                     std::size_t testCount) {
    std::string text = joinText(titleOf(request, result, testCount), "\n\n");
    // Twenty blanks cover the two of the indent and the 18 of the label column in the rows below.
    std::string line(20, ' ');
    appendRight(line, "The case", kSummaryWidth);
    appendRight(line, "Fitted", kSummaryWidth);
    text += joinText(line, "\n");
    const auto valueLine = [&](std::string_view label, float own, float fitted,
                               std::string_view note) {
        std::string row = "  ";
        appendLeft(row, label, 18);
        appendRight(row, shortestText(own), kSummaryWidth);
        appendRight(row, result.found ? shortestText(fitted) : "-", kSummaryWidth);
        if (!note.empty()) {
            row += joinText("   ", note);
        }
        text += joinText(row, "\n");
    };
    valueLine("Molecular weight", fluidCase.plusMolecularWeight, result.fitted.plusMolecularWeight,
              "lb/lb-mole");
    valueLine("Specific gravity", fluidCase.plusSpecificGravity, result.fitted.plusSpecificGravity,
              request.fitSpecificGravity ? "water = 1" : "water = 1, kept");
    // Not a valueLine, since the objectives are doubles with their own format, and objectiveText
    // itself deals with a missing or infinite one.
    std::string objective = "  ";
    appendLeft(objective, "Objective", 18);
    appendRight(objective, objectiveText(result.objectiveBefore), kSummaryWidth);
    appendRight(objective, objectiveText(result.objectiveAfter), kSummaryWidth);
    text += joinText(objective, "\n\n");

    // The widths here must match those of the rows below, column by column: 6, 6, two blanks, 28,
    // 7 and five of 11, 104 in all.
    std::string heading;
    appendRight(heading, "Test", 6);
    appendRight(heading, "Line", 6);
    heading += "  ";
    appendLeft(heading, "Figure", kNameWidth);
    for (const std::string_view name :
         {"Weight", "Measured", "Before", "Residual", "After", "Residual"}) {
        appendRight(heading, name, name == "Weight" ? 7 : kValueWidth);
    }
    text += joinText(heading, "\n");
    for (const FittedFigure& figure : result.figures) {
        const int decimals = decimalsOf(figure.name.starts_with("stage_") ? "" : figure.name);
        std::string row;
        appendRight(row, std::to_string(figure.test), 6);
        appendRight(row, figure.line > 0 ? std::to_string(figure.line) : "-", 6);
        row += "  ";
        appendLeft(row, figure.name, kNameWidth);
        appendRight(row, shortestText(figure.weight), 7);
        // Weight and measured value appear in their shortest exact form; the computed figures
        // beside them are rounded to the figure's decimals.
        appendRight(row, shortestText(figure.measured));
        appendRight(row, figureText(figure.before, decimals));
        appendRight(row, residualText(figure.residualBefore));
        appendRight(row, figureText(figure.after, decimals));
        appendRight(row, residualText(figure.residualAfter));
        text += joinText(row, "\n");
    }
    return text;
}

std::string fitCsv(const FluidCase& fluidCase, const FitResult& result) {
    std::string text = joinText(
        "test,line,figure,weight,measured,before,after,residual_before,residual_after", kRecordEnd);
    // The parameters are auto so that singles and doubles each reach their own overload. Two
    // commas before the name, three after it, one between the values and two at the end make the
    // eight that nine fields need.
    const auto valueRecord = [&](std::string_view name, auto before, auto after) {
        text += joinText(",,", name, ",,,");
        appendShortestOrEmpty(text, before);
        text += ',';
        if (result.found) {
            appendShortestOrEmpty(text, after);
        }
        text += joinText(",,", kRecordEnd);
    };
    valueRecord("plus_molecular_weight", fluidCase.plusMolecularWeight,
                result.fitted.plusMolecularWeight);
    valueRecord("plus_specific_gravity", fluidCase.plusSpecificGravity,
                result.fitted.plusSpecificGravity);
    valueRecord("objective", result.objectiveBefore, result.objectiveAfter);
    for (const FittedFigure& figure : result.figures) {
        text += joinText(std::to_string(figure.test), ",");
        if (figure.line > 0) {
            text += std::to_string(figure.line);
        }
        text += joinText(",", csvText(figure.name), ",");
        appendShortestText(text, figure.weight);
        text += ',';
        appendShortestText(text, figure.measured);
        // Before and after come first, then the two residuals, as in the header. The residuals
        // stay plain fractions: 0.0125 here is +1.25% in the table.
        for (const float value : {figure.before, figure.after}) {
            text += ',';
            appendShortestOrEmpty(text, value);
        }
        for (const double residual : {figure.residualBefore, figure.residualAfter}) {
            text += ',';
            appendShortestOrEmpty(text, residual);
        }
        text += kRecordEnd;
    }
    return text;
}

}  // namespace sepflash
