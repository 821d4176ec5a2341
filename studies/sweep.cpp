// The sweep itself: the separator train of the case, once per point, and nothing else.

#include <algorithm>
#include <utility>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "studies/stage_checks.hpp"

namespace sepflash {

// Leaves the point's index, pressures and atCasePressure at their defaults: evaluatePoint and
// SweepGrid::evaluate fill them in afterwards, as only they know what was varied.
SweepPoint evaluateTrain(const FluidCase& fluidCase, const Wanted& wanted) {
    // A fault at one point says nothing of the next: the evaluation keeps it with the point.
    SweepPoint point;
    point.evaluation = evaluate(fluidCase, wanted);
    return point;
}

SweepPoint evaluateTrain(const FluidCase& fluidCase, bool vaporPressure) {
    Wanted wanted;
    wanted.ask("tvp", vaporPressure);
    wanted.inputWarnings = false;
    return evaluateTrain(fluidCase, wanted);
}

SweepPoint evaluatePoint(const FluidCase& fluidCase, std::int32_t stage, float pressure) {
    // Both checks must come before the slot is computed: a stage of 0 would turn into a huge
    // unsigned index. The stage is held to the slots, 1 to kMaxStages.
    checkStageCount(fluidCase);
    checkStageNumber(stage);
    const auto slot = static_cast<std::size_t>(stage - 1);
    FluidCase run = fluidCase;
    run.stagePressure[slot] = pressure;
    SweepPoint point = evaluateTrain(run);
    point.pressure[0] = pressure;
    point.atCasePressure = pressure == fluidCase.stagePressure[slot];
    return point;
}

// One range is a grid of one range, so a plain sweep passes the same checks and uses the same
// tables as a grid of two.
SweepGrid::SweepGrid(const PressureRange& range) : SweepGrid(std::vector<PressureRange>{range}) {}

SweepGrid::SweepGrid(std::vector<PressureRange> ranges) : ranges_(std::move(ranges)) {
    // A point's values are held in kMaxSweptStages slots and counted in an int32_t.
    if (ranges_.empty() || ranges_.size() > kMaxSweptStages) {
        refuseCount(concat("A sweep varies one stage and a grid two, not ",
                           std::to_string(ranges_.size())));
    }
    // Multiplied in 64 bits, so that the product can be compared with kMaxGridPoints before
    // pointCount_ takes it as an int32_t.
    std::int64_t points = 1;
    for (const PressureRange& range : ranges_) {
        checkStageNumber(range.stage);
        if (range.points < 1 || range.points > kMaxSweepPoints) {
            refuseCount(concat("A range of ", std::to_string(range.points),
                               " points: a range has 1 to ", std::to_string(kMaxSweepPoints)));
        }
        points *= range.points;
    }
    if (points > kMaxGridPoints) {
        refuseCount(concat("A grid of ", std::to_string(points), " points, above the ",
                           std::to_string(kMaxGridPoints), " a grid may hold"));
    }
    // The tables are built in a second pass, after every range and the product have been accepted;
    // the reserve therefore sees a count of 1 or more, and pointCount_ stays within its limit.
    pointCount_ = 1;
    for (const PressureRange& range : ranges_) {
        std::vector<float>& pressures = pressures_.emplace_back();
        pressures.reserve(static_cast<std::size_t>(range.points));
        for (std::int32_t i = 0; i < range.points; ++i) {
            pressures.push_back(range.pressureAt(i));
        }
        pointCount_ *= range.points;
    }
}

// With two ranges the row picks the first range's value and the column the second's; with one
// range the column alone picks it, and the slot left over stays 0.
std::array<float, kMaxSweptStages> SweepGrid::pressuresAt(std::int32_t index) const {
    std::array<float, kMaxSweptStages> pressures{};
    const auto column = static_cast<std::size_t>(columnOf(index));
    if (ranges_.size() == 1) {
        pressures[0] = pressures_[0][column];
    } else {
        pressures[0] = pressures_[0][static_cast<std::size_t>(rowOf(index))];
        pressures[1] = pressures_[1][column];
    }
    return pressures;
}

// Works on its own copy of the case and changes nothing in the grid, which lets the threads of
// runSweep call it at the same time for different indices.
SweepPoint SweepGrid::evaluate(const FluidCase& fluidCase, std::int32_t index) const {
    const std::array<float, kMaxSweptStages> pressures = pressuresAt(index);
    FluidCase run = fluidCase;
    bool atCase = true;
    for (std::size_t k = 0; k < ranges_.size(); ++k) {
        const PressureRange& range = ranges_[k];
        // Compared with the caller's case and not with run, which already carries the values of
        // the earlier ranges. One value that differs is enough to make the point no case point.
        atCase = atCase && pressures[k] == caseValueOf(fluidCase, range.stage, range.quantity);
        setStageValue(run, range.stage, range.quantity, pressures[k]);
    }
    SweepPoint point = evaluateTrain(run, wanted_);
    point.index = index;
    point.pressure = pressures;
    point.atCasePressure = atCase;
    return point;
}

// The order of the steps matters: the case point is kept even if it met a fault, and the early
// return for a fault keeps result() from being read where there is none. For gravities 35.1, 35.4,
// 35.4 the second point is kept.
void countPoint(SweepSummary& summary, const SweepPoint& point) {
    if (point.atCasePressure && !summary.casePoint) {
        summary.casePoint = point;
    }
    if (!point.computed()) {
        ++summary.faults;
        return;
    }
    // Strict comparisons: of equal values the first point met stays.
    if (!summary.highestGravity
        || point.result().stockTankOilGravity
               > summary.highestGravity->result().stockTankOilGravity) {
        summary.highestGravity = point;
    }
    if (!summary.lowestFormationVolumeFactor
        || point.result().oilFormationVolumeFactor
               < summary.lowestFormationVolumeFactor->result().oilFormationVolumeFactor) {
        summary.lowestFormationVolumeFactor = point;
    }
}

namespace {

// A hundred microseconds or so of trains per hand-off, so that threads meet rarely; and a short
// sweep still spreads over every thread.
constexpr std::int32_t kMostPointsPerChunk = 32;

// Aims at eight chunks a job, within 1 to 32 points: 1000 points on 4 jobs give 1000 / 32 = 31,
// 5000 give 156 and so 32, and 100 points on 8 jobs give 1. The jobs must be at least 1, or the
// division is by zero.
std::int32_t chunkSizeFor(std::int32_t points, unsigned jobs) {
    const auto share = static_cast<std::int32_t>(points / static_cast<std::int64_t>(jobs * 8u));
    return std::clamp(share, 1, kMostPointsPerChunk);
}

}  // namespace

SweepSummary runSweep(const FluidCase& fluidCase, const SweepGrid& grid,
                      std::span<SweepObserver* const> observers, unsigned jobs) {
    checkStageCount(fluidCase);
    SweepSummary summary;
    summary.points = grid.pointCount();
    // Runs for the points in index order, so the observers and the first-met rule of countPoint
    // see the same sequence for any number of jobs.
    const auto take = [&](const SweepPoint& point) {
        for (SweepObserver* observer : observers) {
            observer->takePoint(point);
        }
        countPoint(summary, point);
    };
    jobs = jobsOrDefault(jobs);
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(grid.pointCount())));
    const std::int32_t chunkSize = chunkSizeFor(grid.pointCount(), jobs);
    // Rounded up, so that a remainder gets its own chunk: 100 points in chunks of 32 make 4
    // chunks, the last of 4 points, which the std::min below cuts off at the grid's end.
    const auto chunkCount =
        static_cast<std::size_t>((grid.pointCount() + chunkSize - 1) / chunkSize);
    // Some ten milliseconds of trains ahead per thread; at most a few megabytes of points.
    runChunksInOrder(
        {.chunkCount = chunkCount, .jobs = jobs, .windowPerJob = 64, .mostInFlight = 1024},
        [chunkSize](std::size_t chunk) { return static_cast<std::int32_t>(chunk) * chunkSize; },
        [&](std::int32_t first) {
            const std::int32_t end = std::min(first + chunkSize, grid.pointCount());
            std::vector<SweepPoint> points;
            points.reserve(static_cast<std::size_t>(end - first));
            for (std::int32_t index = first; index < end; ++index) {
                points.push_back(grid.evaluate(fluidCase, index));
            }
            return points;
        },
        [&](const std::vector<SweepPoint>& points) {
            for (const SweepPoint& point : points) {
                take(point);
            }
        });
    if (grid.ranges().size() > 1) {
        addGridPointDoubts(fluidCase, grid, summary);
    }
    // Comes last because sweepDoubts is handed the finished summary. The assignment replaces the
    // warnings as a whole.
    summary.warnings = sweepDoubts(fluidCase, grid, summary);
    return summary;
}

std::vector<SweepPoint> sweepPoints(const FluidCase& fluidCase, const SweepGrid& grid,
                                    unsigned jobs) {
    class Keeper : public SweepObserver {
    public:
        void takePoint(const SweepPoint& point) override { points.push_back(point); }
        std::vector<SweepPoint> points;
    };
    Keeper keeper;
    keeper.points.reserve(static_cast<std::size_t>(grid.pointCount()));
    SweepObserver* const observers[] = {&keeper};
    runSweep(fluidCase, grid, observers, jobs);
    // The move is needed: points is a member of keeper, not a local of its own, so a plain return
    // would copy the whole vector.
    return std::move(keeper.points);
}

}  // namespace sepflash
