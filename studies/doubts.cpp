// What a person must know before trusting a study's answer, as warnings of the study: every
// front end gives these, in these words, rather than each working them out again. Their words
// are the study's (the highest pressure of the search), never a front end's option.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"

namespace sepflash {

namespace {

namespace code = warning_code;

// These phrases are set into the middle of sentences, after "the " and before "lies at" or ", at",
// so they carry no article and no capital.
constexpr std::string_view kWhatGravity = "highest stock tank oil gravity";
constexpr std::string_view kWhatVolumeFactor = "lowest oil formation volume factor";

// Fixes the kind as WarningAbout::study, so what is added here stays apart from the result
// warnings that firstWarning is asked for further down. The code is copied into a string of its
// own.
void add(std::vector<Warning>& warnings, std::string_view code, std::string subject,
         std::string text) {
    warnings.push_back(
        {WarningAbout::study, std::string(code), std::move(subject), std::move(text)});
}

// Heating the last stage is what a heated stock tank does; raising its pressure is not.
void addLastStageSwept(std::vector<Warning>& warnings, const FluidCase& fluidCase,
                       const PressureRange& range) {
    // Stages count from 1, so the last stage's number equals stageCount. An earlier stage, or a
    // temperature sweep of the last one, gives no warning.
    if (range.stage != fluidCase.stageCount || range.quantity != SweptQuantity::pressure) {
        return;
    }
    add(warnings, code::kLastStageSwept, stageSubject(static_cast<std::size_t>(range.stage)),
        concat("stage ", std::to_string(range.stage),
               " is the last stage: its liquid is taken as the stock tank oil as it stands, so a "
               "higher pressure there keeps gas in the oil and the optimum is not one a separator "
               "train reaches; sweep an earlier stage"));
}

// The member named pressure holds the swept values whatever the quantity is, so the unit has to
// come from the caller. The second value is read only when two ranges are swept: 100 and 50 with
// the unit psia give "100 and 50 psia".
std::string valuesText(const SweepPoint& point, std::size_t values, std::string_view unit) {
    std::string text = shortestDecimal(point.pressure[0]);
    if (values > 1) {
        text += concat(" and ", shortestDecimal(point.pressure[1]));
    }
    return concat(text, " ", unit);
}

}  // namespace

// The warnings come in a fixed order: those of the ranges, then those of the gravity optimum, then
// those of the volume factor optimum. Warnings that addGridPointDoubts puts on an optimum are seen
// here only if it has run first.
std::vector<Warning> sweepDoubts(const FluidCase& fluidCase, const SweepGrid& grid,
                                 const SweepSummary& summary) {
    std::vector<Warning> warnings;
    const std::span<const PressureRange> ranges = grid.ranges();
    for (const PressureRange& range : ranges) {
        addLastStageSwept(warnings, fluidCase, range);
    }
    const std::string_view unit = quantityUnit(grid.quantity());
    // Each optimum is judged by itself, so when both lie at the same end of a range two warnings
    // follow, told apart by their wording. An optimum that was not found gives none.
    const auto judge = [&](const std::optional<SweepPoint>& optimum, std::string_view what) {
        if (!optimum) {
            return;
        }
        // The row belongs to the first range and the column to the second, so there may be at most
        // two ranges. With a single range the index is itself the position along it.
        const std::int32_t place[] = {grid.rowOf(optimum->index), grid.columnOf(optimum->index)};
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const PressureRange& range = ranges[k];
            const std::int32_t at = ranges.size() == 1 ? optimum->index : place[k];
            // Inside the range the optimum has sampled neighbours on both sides; at an end, one
            // side was not tried. Of 10 points, positions 0 and 9 are warned about and 1 to 8 are
            // passed over.
            if (at != 0 && at != range.points - 1) {
                continue;
            }
            const std::string which =
                ranges.size() == 1 ? "the range"
                                   : concat("the stage ", std::to_string(range.stage), " range");
            add(warnings, code::kOptimumAtRangeEnd,
                stageSubject(static_cast<std::size_t>(range.stage)),
                concat("the ", what, " lies at the end of ", which, ", ",
                       shortestDecimal(optimum->pressure[k]), " ", unit, ": widen the range"));
        }
        if (const Warning* doubt = optimum->evaluation.firstWarning(WarningAbout::result)) {
            add(warnings, code::kOptimumDoubtful, "sweep",
                concat("the ", what, ", at ", valuesText(*optimum, ranges.size(), unit),
                       ", is not to be trusted: ", doubt->text));
        }
    };
    judge(summary.highestGravity, kWhatGravity);
    judge(summary.lowestFormationVolumeFactor, kWhatVolumeFactor);
    return warnings;
}

// The case's own warnings are worked out from the values it was given, not from those the grid put
// in their place. Here the checks are made again with each optimum's swept values, and what is new
// is appended to that optimum in the summary.
void addGridPointDoubts(const FluidCase& fluidCase, const SweepGrid& grid, SweepSummary& summary) {
    const std::vector<Warning> own = caseWarnings(fluidCase);
    for (std::optional<SweepPoint>* optimum :
         {&summary.highestGravity, &summary.lowestFormationVolumeFactor}) {
        if (!*optimum) {
            continue;
        }
        // A fresh copy for each optimum, so that the values of one do not carry over into the
        // checks of the other.
        FluidCase changed = fluidCase;
        for (std::size_t k = 0; k < grid.ranges().size(); ++k) {
            setStageValue(changed, grid.ranges()[k].stage, grid.ranges()[k].quantity,
                          (*optimum)->pressure[k]);
        }
        // Said of its result, after the result's own.
        for (Warning& warning : caseWarnings(changed)) {
            // The comparison comes before about is changed, since own holds its warnings as
            // caseWarnings gave them. Marked as of the result, a new warning can then be found by
            // firstWarning in sweepDoubts.
            if (std::find(own.begin(), own.end(), warning) == own.end()) {
                warning.about = WarningAbout::result;
                (*optimum)->evaluation.warnings.push_back(std::move(warning));
            }
        }
    }
}

// Gives at most one warning, however many trains met a fault.
std::vector<Warning> searchFaultDoubts(const OptimizePlan& plan, const OptimumFound& found) {
    std::vector<Warning> warnings;
    if (found.faults == 0) {
        return warnings;
    }
    std::string text = concat(std::to_string(found.faults), " of ", std::to_string(found.trains),
                              " trains of the search met a fault and were counted as worst");
    // Where they lay says whether the search left the method's range, and how far.
    std::string where;
    // faultRanges runs parallel to plan.varied, one range of values for each varied stage. Lowest
    // 500 and highest 800 read "stage 1 at 500 to 800 psia"; equal ends are written once.
    for (std::size_t i = 0; i < found.faultRanges.size() && i < plan.varied.size(); ++i) {
        const auto [lowest, highest] = found.faultRanges[i];
        where += concat(where.empty() ? "" : ", ", "stage ", std::to_string(plan.varied[i].stage),
                        " at ", shortestDecimal(lowest));
        if (highest > lowest) {
            where += concat(" to ", shortestDecimal(highest));
        }
        where += concat(" ", quantityUnit(plan.quantity));
    }
    if (!where.empty()) {
        text += concat(" (", where, ")");
    }
    add(warnings, code::kSearchFaults, "optimum", concat(text, ", the first: ", found.firstFault));
    return warnings;
}

std::vector<Warning> optimumDoubts(const FluidCase& fluidCase, const OptimizePlan& plan,
                                   const OptimumFound& found) {
    std::vector<Warning> warnings;
    if (!found.point) {
        return warnings;
    }
    const bool pressures = plan.quantity == SweptQuantity::pressure;
    const std::string_view name = quantityName(plan.quantity);
    for (std::size_t i = 0; i < plan.varied.size(); ++i) {
        const VariedStage& v = plan.varied[i];
        const auto slot = static_cast<std::size_t>(v.stage - 1);
        // Both arrays are indexed by stage number less one, and only the one the search varied is
        // judged.
        const float value = pressures ? found.pressure[slot] : found.temperature[slot];
        const std::string subject = stageSubject(slot + 1, name);
        const std::string stage = concat("stage ", std::to_string(v.stage), " at ",
                                         shortestDecimal(value), " ", quantityUnit(plan.quantity));
        // The bounds are counted in tenths and turned into singles before an exact comparison,
        // with no tolerance. A bound whose flag is not set gives no warning here.
        if (value == pressureOfTenths(v.highest) && v.highestIsMax) {
            add(warnings, code::kOptimumAtBound, subject,
                concat("at the optimum ", stage, " lies at the highest ", name,
                       " of the search: the best ", name, " may lie above it"));
        } else if (value == pressureOfTenths(v.lowest) && v.lowestIsMin) {
            add(warnings, code::kOptimumAtBound, subject,
                concat("at the optimum ", stage, " lies at the lowest ", name,
                       " of the search: the best ", name, " may lie below it"));
        }
        // Only pressures are compared with the following stage, and the last stage has none, so
        // slot + 1 stays within the train.
        if (pressures && v.stage < fluidCase.stageCount) {
            const float next = found.pressure[slot + 1];
            const bool nextVaried =
                i + 1 < plan.varied.size() && plan.varied[i + 1].stage == v.stage + 1;
            // With the next stage varied too, its pressure is brought back to whole tenths and one
            // is added: 50.1 held as a single is a little less, times 10 about 500.99998, which
            // rounds to 501 and gives 502. If the next stage is fixed, this stage's lowest value
            // marks the closest approach, unless it is the search's own minimum, which is warned
            // of above.
            const bool tight =
                nextVaried
                    ? value == pressureOfTenths(std::llround(static_cast<double>(next) * 10.0) + 1)
                    : value == pressureOfTenths(v.lowest) && !v.lowestIsMin;
            if (tight) {
                add(warnings, code::kStagesTooClose, subject,
                    concat("at the optimum ", stage, " lies 0.1 psia above stage ",
                           std::to_string(v.stage + 1), " at ", shortestDecimal(next),
                           " psia, as close as the stages may come: the train may do as well "
                           "with one stage fewer"));
            }
        }
    }
    if (const Warning* doubt = found.point->evaluation.firstWarning(WarningAbout::result)) {
        add(warnings, code::kOptimumDoubtful, "optimum",
            concat("the optimum is not to be trusted: ", doubt->text));
    }
    return warnings;
}

// Faults of the unlimited search come first, then those of the limited one, then a limit that
// cannot be met, and last the doubts about the optimum itself.
std::vector<Warning> limitedOptimumDoubts(const FluidCase& fluidCase, const OptimizePlan& plan,
                                          const LimitedOptimum& found) {
    std::vector<Warning> warnings = searchFaultDoubts(plan, found.unlimited);
    // Even without a limit the optimum is read from found.limited, so that member must hold the
    // answer in this case too.
    if (!plan.vaporPressure) {
        std::vector<Warning> more = optimumDoubts(fluidCase, plan, found.limited);
        warnings.insert(warnings.end(), more.begin(), more.end());
        return warnings;
    }
    const VaporPressureLimit& limit = *plan.vaporPressure;
    const bool vl4 = limit.kind == VaporPressureKind::vl4;
    if (found.active) {
        std::vector<Warning> more = searchFaultDoubts(plan, found.limited);
        warnings.insert(warnings.end(), more.begin(), more.end());
    }
    // The limit is blamed only when the search without it found a point. If neither found one,
    // this warning is left out.
    if (found.unlimited.point && !found.limited.point) {
        std::string text =
            concat("no pressures of the search keep the stock tank oil's ",
                   vl4 ? "vapour pressure at V/L = 4" : "true vapour pressure", " at or below ",
                   shortestDecimal(limit.limit), " psia, even with the last stage at ",
                   shortestDecimal(limit.hottest), " deg F");
        // NaN here means there is no lowest vapour pressure to quote, so the parenthesis is
        // dropped.
        if (!std::isnan(found.limited.lowestVaporPressure)) {
            text += concat(" (the lowest reached there: ",
                           shortestDecimal(found.limited.lowestVaporPressure), " psia)");
        }
        add(warnings, code::kLimitInfeasible, std::string(limitFigure(limit.kind).name),
            concat(text, ": raise the limit or the last stage's highest temperature"));
    }
    // Adds nothing when the limited search has no point, as optimumDoubts then returns an empty
    // list.
    std::vector<Warning> more = optimumDoubts(fluidCase, plan, found.limited);
    warnings.insert(warnings.end(), more.begin(), more.end());
    if (found.limited.point) {
        const auto last = static_cast<std::size_t>(fluidCase.stageCount - 1);
        const float heated = found.limited.temperature[last];
        // When coolest equals hottest the last stage had no room to be heated, and lying at the
        // maximum says nothing. With 60 to 120 deg F, an optimum at 120 is warned of; with 60 for
        // both, one at 60 is not.
        if (heated == limit.hottest && limit.hottest > limit.coolest) {
            add(warnings, code::kLastStageAtHottest, stageSubject(last + 1, "temperature"),
                concat("at the optimum the last stage is heated as far as it may be, to ",
                       shortestDecimal(heated),
                       " deg F: a higher maximum temperature may give a better optimum"));
        }
    }
    return warnings;
}

}  // namespace sepflash
