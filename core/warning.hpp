#pragma once

// A warning: what a run computes without complaint but a person should look at before trusting
// the figures. A record rather than a line, so that ten thousand runs' warnings group by their
// code without reading the text: the code is stable from one release to the next (the README
// lists them all), the subject names what the warning is about in the schema's words, and the
// text is the line the programs print after "sepflash: warning: ". A warning never changes a
// result.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sepflash {

// Where a warning comes from, so that a front end can show those it has not shown already (a
// sweep shows the case's once, and each point's result's).
enum class WarningAbout : std::uint8_t {
    answers,  // an answer line that held more than one value
    input,    // the case as entered
    result,   // the train's result
    figure,   // a figure beyond the five answers that was left NaN
    study,    // a sweep, an optimum or a fit as a whole
};

// "answers", "input", "result", "figure", "study".
constexpr std::string_view aboutName(WarningAbout about) {
    constexpr std::array<std::string_view, 5> kNames = {"answers", "input", "result", "figure",
                                                        "study"};
    return kNames[static_cast<std::size_t>(about)];
}

struct Warning {
    WarningAbout about = WarningAbout::input;
    // Lower case words joined by "-": "percent-composition", "stage-pressure-order".
    std::string code;
    // What it is about, in the schema's names: a case field ("methane", "stage_2_pressure"), a
    // figure ("true_vapor_pressure", "stage_3_liquid_density"), a stage ("stage_2"), an answer
    // line ("line_5"), the composition as a whole ("composition") or a study ("sweep").
    std::string subject;
    std::string text;  // one line, without the "sepflash: warning: " of the programs

    friend bool operator==(const Warning&, const Warning&) = default;
};

// Every code a warning may have, with what it means: the README's list and its fixture are
// checked against this table, so a code is never renamed silently.
struct WarningCode {
    std::string_view code;
    WarningAbout about = WarningAbout::input;
    std::string_view meaning;
    // Whether a warning of this code says that the case's figures mean nothing (a pressure at
    // or below 0, a composition in percent, a gas no fluid can make): a front end shows the
    // figures as such rather than as answers.
    bool voidsFigures = false;
};

namespace warning_code {

inline constexpr std::string_view kIgnoredValues = "ignored-values";
inline constexpr std::string_view kMoleFractionRange = "mole-fraction-range";
inline constexpr std::string_view kMoleFractionSum = "mole-fraction-sum";
inline constexpr std::string_view kPercentComposition = "percent-composition";
inline constexpr std::string_view kPlusGravityRange = "plus-gravity-range";
inline constexpr std::string_view kStagePressureOrder = "stage-pressure-order";
inline constexpr std::string_view kStageAboveReservoir = "stage-above-reservoir";
inline constexpr std::string_view kPressureNotPositive = "pressure-not-positive";
inline constexpr std::string_view kBelowAbsoluteZero = "below-absolute-zero";
inline constexpr std::string_view kLastStageAboveStandard = "last-stage-above-standard";
inline constexpr std::string_view kFlashNotConverged = "flash-not-converged";
inline constexpr std::string_view kVolumeFactorRange = "volume-factor-range";
inline constexpr std::string_view kOilGravityRange = "oil-gravity-range";
inline constexpr std::string_view kGasGravityBeyondComponents = "gas-gravity-beyond-components";
inline constexpr std::string_view kHeatingValueBeyondComponents = "heating-value-beyond-components";
inline constexpr std::string_view kNotALiquid = "not-a-liquid";
inline constexpr std::string_view kFigureEmpty = "figure-empty";
inline constexpr std::string_view kBubblePointExtrapolated = "bubble-point-extrapolated";
inline constexpr std::string_view kLastStageSwept = "last-stage-swept";
inline constexpr std::string_view kOptimumAtRangeEnd = "optimum-at-range-end";
inline constexpr std::string_view kOptimumDoubtful = "optimum-doubtful";
inline constexpr std::string_view kOptimumAtBound = "optimum-at-bound";
inline constexpr std::string_view kStagesTooClose = "stages-too-close";
inline constexpr std::string_view kSearchFaults = "search-faults";
inline constexpr std::string_view kLimitInfeasible = "limit-infeasible";
inline constexpr std::string_view kLastStageAtHottest = "last-stage-at-hottest";
inline constexpr std::string_view kSamplesRedrawn = "samples-redrawn";
inline constexpr std::string_view kSamplesFaulted = "samples-faulted";

}  // namespace warning_code

inline constexpr std::array<WarningCode, 28> kWarningCodes = {{
    {warning_code::kIgnoredValues, WarningAbout::answers,
     "an answer line held more than one value; the rest of it was ignored"},
    {warning_code::kMoleFractionRange, WarningAbout::input, "a mole fraction below 0 or above 1"},
    {warning_code::kMoleFractionSum, WarningAbout::input,
     "the mole fractions do not add up to 1 within 0.01; they are used as entered"},
    {warning_code::kPercentComposition, WarningAbout::input,
     "the mole fractions add up to 90 to 110: percentages where fractions belong", true},
    {warning_code::kPlusGravityRange, WarningAbout::input,
     "the heptanes-plus specific gravity is outside 0.6 to 1.2"},
    {warning_code::kStagePressureOrder, WarningAbout::input,
     "a stage's pressure is not below the stage's before it"},
    {warning_code::kStageAboveReservoir, WarningAbout::input,
     "a stage's pressure is above the reservoir pressure"},
    {warning_code::kPressureNotPositive, WarningAbout::input,
     "a pressure at or below 0 psia: the figures of the case mean nothing", true},
    {warning_code::kBelowAbsoluteZero, WarningAbout::input,
     "a temperature at or below absolute zero: the figures of the case mean nothing", true},
    {warning_code::kLastStageAboveStandard, WarningAbout::input,
     "the last stage is more than twice the standard pressure: its liquid still holds gas"},
    {warning_code::kFlashNotConverged, WarningAbout::result,
     "a stage's flash stopped at its step limit; its vapour fraction is the last step's"},
    {warning_code::kVolumeFactorRange, WarningAbout::result,
     "the oil formation volume factor is below 1 or above 5 bbl/STB"},
    {warning_code::kOilGravityRange, WarningAbout::result,
     "the stock tank oil gravity is outside 5 to 80 deg API"},
    {warning_code::kGasGravityBeyondComponents, WarningAbout::result,
     "the separator gas gravity is above that of the heaviest component present", true},
    {warning_code::kHeatingValueBeyondComponents, WarningAbout::result,
     "the separator gas heating value is above that of the richest component present", true},
    {warning_code::kNotALiquid, WarningAbout::result,
     "the bubble point estimate lies above the reservoir pressure"},
    {warning_code::kFigureEmpty, WarningAbout::figure,
     "a figure asked for was left empty; the subject names it and the text says why"},
    {warning_code::kBubblePointExtrapolated, WarningAbout::figure,
     "the bubble point estimate's inputs lie outside Standing's data"},
    {warning_code::kLastStageSwept, WarningAbout::study,
     "a sweep moves the last stage's pressure, which no separator train's optimum does"},
    {warning_code::kOptimumAtRangeEnd, WarningAbout::study,
     "a sweep's optimum lies at an end of its range: the best may lie beyond"},
    {warning_code::kOptimumDoubtful, WarningAbout::study,
     "an optimum's result has a warning of its own, which the text quotes"},
    {warning_code::kOptimumAtBound, WarningAbout::study,
     "at the optimum a stage lies at a bound given to the search: the best may lie beyond"},
    {warning_code::kStagesTooClose, WarningAbout::study,
     "at the optimum a stage lies 0.1 psia above the next: one stage fewer may do as well"},
    {warning_code::kSearchFaults, WarningAbout::study,
     "trains of a search met a fault and were counted as worst; the text says where"},
    {warning_code::kLimitInfeasible, WarningAbout::study,
     "no train of the search meets the vapour-pressure limit: the text names the lowest reached"},
    {warning_code::kLastStageAtHottest, WarningAbout::study,
     "under a limit the optimum heats the last stage as far as it may"},
    {warning_code::kSamplesRedrawn, WarningAbout::study,
     "samples of an uncertainty study were drawn again for a value outside its field's range"},
    {warning_code::kSamplesFaulted, WarningAbout::study,
     "samples of an uncertainty study met a fault; the summary is of the others"},
}};

// The subjects made of a stage's number, counted from 1: "stage_2", "stage_2_pressure".
inline std::string stageSubject(std::size_t number, std::string_view field = {}) {
    std::string subject = "stage_" + std::to_string(number);
    if (!field.empty()) {
        subject += '_';
        subject += field;
    }
    return subject;
}

}  // namespace sepflash
