#include "sweep/sweep.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <sepflash/sepflash.hpp>

#include "flash/separator_train.hpp"
#include "flash/train_figures.hpp"
#include "run/warnings.hpp"

namespace sepflash {

SweepPoint evaluateTrain(const FluidCase& fluidCase, bool vaporPressure) {
    SweepPoint point;
    Evaluation evaluation =
        evaluate(fluidCase, {.trueVaporPressure = vaporPressure, .inputWarnings = false});
    // The figures are copied only after this test, so a point with a fault keeps its defaults:
    // zeros and a NaN vapour pressure.
    if (evaluation.error) {
        // A fault at one point says nothing of the next: keep it with the point and go on.
        point.fault = std::move(evaluation.error);
        return point;
    }
    const TrainResult& result = evaluation.result;
    point.trueVaporPressure = evaluation.trueVaporPressure;
    point.oilFormationVolumeFactor = result.oilFormationVolumeFactor;
    point.stockTankOilGravity = result.stockTankOilGravity;
    point.gasOilRatio = result.gasOilRatio;
    point.separatorGasGravity = result.separatorGasGravity;
    point.separatorGasHeatingValue = result.separatorGasHeatingValue;
    point.stockTankOilMoles = result.stockTankOilMoles;
    point.stockTankOilDensity = result.stockTankOilDensity;
    // The case's own warnings are the sweep's, said once; a point has its result's.
    for (Warning& warning : evaluation.warnings) {
        (warning.about == WarningAbout::figure ? point.figureWarnings : point.warnings)
            .push_back(std::move(warning.text));
    }
    return point;
}

SweepPoint evaluatePoint(const FluidCase& fluidCase, std::int32_t stage, float pressure) {
    const auto slot = static_cast<std::size_t>(stage - 1);
    // The copy leaves the caller's case as it was, and atCasePressure is compared with that
    // original, not with the changed copy.
    FluidCase run = fluidCase;
    run.stagePressure[slot] = pressure;
    SweepPoint point = evaluateTrain(run);
    point.pressure[0] = pressure;
    point.atCasePressure = pressure == fluidCase.stagePressure[slot];
    return point;
}

SweepGrid::SweepGrid(const PressureRange& range) : SweepGrid(std::vector<PressureRange>{range}) {}

// Needs at least one range, since columns() reads the last one. The values are worked out here
// once, and pointCount_ is the product of the range sizes: 41 for one range of 41, 1681 for two.
SweepGrid::SweepGrid(std::vector<PressureRange> ranges) : ranges_(std::move(ranges)) {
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

// Index 6 of a grid with 4 columns is row 1, column 2: the second pressure of the outer range with
// the third of the inner. With one range the second slot stays 0.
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

SweepPoint SweepGrid::evaluate(const FluidCase& fluidCase, std::int32_t index) const {
    const std::array<float, kMaxSweptStages> pressures = pressuresAt(index);
    FluidCase run = fluidCase;
    bool atCase = true;
    for (std::size_t k = 0; k < ranges_.size(); ++k) {
        const PressureRange& range = ranges_[k];
        // The flag needs each swept stage at its case value, compared exactly. It reads fluidCase,
        // as run is being changed in this loop.
        atCase = atCase && pressures[k] == caseValueOf(fluidCase, range.stage, range.quantity);
        setStageValue(run, range.stage, range.quantity, pressures[k]);
    }
    SweepPoint point = evaluateTrain(run, vaporPressure_);
    point.index = index;
    point.pressure = pressures;
    point.atCasePressure = atCase;
    return point;
}

void countPoint(SweepSummary& summary, const SweepPoint& point) {
    // Done before the fault test, so the case's own point is kept even if its train failed.
    if (point.atCasePressure && !summary.casePoint) {
        summary.casePoint = point;
    }
    if (!point.computed()) {
        ++summary.faults;
        return;
    }
    // Strict comparisons: of equal values the first point met stays.
    if (!summary.highestGravity
        || point.stockTankOilGravity > summary.highestGravity->stockTankOilGravity) {
        summary.highestGravity = point;
    }
    if (!summary.lowestFormationVolumeFactor
        || point.oilFormationVolumeFactor
               < summary.lowestFormationVolumeFactor->oilFormationVolumeFactor) {
        summary.lowestFormationVolumeFactor = point;
    }
}

namespace {

// Computes the points on worker threads, a chunk of consecutive points at a time, and hands
// the chunks to the calling thread in order. A bounded window of chunks is in flight, so that
// memory stays bounded when the observers are slower than the trains. The window is wide
// because the chunks go out in order: while one worker's chunk waits for a processor (on a
// busy machine, for a whole time slice), the others work on far ahead instead of stalling.
class ParallelSweep {
public:
    ParallelSweep(const FluidCase& fluidCase, const SweepGrid& grid, unsigned jobs)
        : fluidCase_(fluidCase),
          grid_(grid),
          chunkSize_(chunkSizeFor(grid.pointCount(), jobs)),
          chunkCount_((grid.pointCount() + chunkSize_ - 1) / chunkSize_),
          slots_(
              std::clamp<std::size_t>(std::size_t{kWindowPerJob} * jobs, 2, kMostChunksInFlight)) {
        workers_.reserve(jobs);
        for (unsigned t = 0; t < jobs; ++t) {
            workers_.emplace_back([this] { work(); });
        }
    }
    ParallelSweep(const ParallelSweep&) = delete;
    ParallelSweep& operator=(const ParallelSweep&) = delete;

    // The workers are told to stop before they are joined, also when an observer has thrown.
    ~ParallelSweep() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        space_.notify_all();
        workers_.clear();
    }

    // Calls take for every point in order, on this thread.
    template <class Take>
    void deliver(Take take) {
        std::vector<SweepPoint> chunk;
        for (std::int32_t next = 0; next < chunkCount_; ++next) {
            bool wake = false;
            {
                std::unique_lock lock(mutex_);
                std::optional<std::vector<SweepPoint>>& slot = slotOf(next);
                ready_.wait(lock, [&] { return slot.has_value() || failure_; });
                if (failure_) {
                    std::rethrow_exception(failure_);
                }
                chunk = std::move(*slot);
                slot.reset();
                delivered_ = next + 1;
                wake = waitingForSpace_ > 0;
            }
            if (wake) {
                space_.notify_one();  // one slot has come free
            }
            for (const SweepPoint& point : chunk) {
                take(point);
            }
        }
    }

private:
    // Some ten milliseconds of trains ahead per thread; at most a few megabytes of points.
    static constexpr unsigned kWindowPerJob = 64;
    static constexpr std::size_t kMostChunksInFlight = 1024;
    // A hundred microseconds or so of trains per hand-off, so that threads meet rarely; and a
    // short sweep still spreads over every thread.
    static constexpr std::int32_t kMostPointsPerChunk = 32;

    static std::int32_t chunkSizeFor(std::int32_t points, unsigned jobs) {
        const auto share = static_cast<std::int32_t>(points / static_cast<std::int64_t>(jobs * 8u));
        return std::clamp(share, 1, kMostPointsPerChunk);
    }

    std::optional<std::vector<SweepPoint>>& slotOf(std::int32_t chunk) {
        return slots_[static_cast<std::size_t>(chunk) % slots_.size()];
    }

    void work() {
        try {
            for (;;) {
                std::int32_t chunk = 0;
                {
                    std::unique_lock lock(mutex_);
                    ++waitingForSpace_;
                    space_.wait(lock, [&] {
                        return stopping_
                               || taken_ < delivered_ + static_cast<std::int32_t>(slots_.size());
                    });
                    --waitingForSpace_;
                    if (stopping_ || taken_ >= chunkCount_) {
                        return;
                    }
                    chunk = taken_++;
                }
                const std::int32_t first = chunk * chunkSize_;
                const std::int32_t end = std::min(first + chunkSize_, grid_.pointCount());
                std::vector<SweepPoint> points;
                points.reserve(static_cast<std::size_t>(end - first));
                for (std::int32_t index = first; index < end; ++index) {
                    points.push_back(grid_.evaluate(fluidCase_, index));
                }
                bool awaited = false;
                {
                    const std::lock_guard lock(mutex_);
                    slotOf(chunk) = std::move(points);
                    awaited = chunk == delivered_;
                }
                // The calling thread waits for one chunk alone: the others it finds in place.
                if (awaited) {
                    ready_.notify_one();
                }
            }
        } catch (...) {
            // Out of memory, say: the calling thread rethrows it.
            {
                const std::lock_guard lock(mutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                stopping_ = true;
            }
            ready_.notify_all();
            space_.notify_all();
        }
    }

    const FluidCase& fluidCase_;
    const SweepGrid& grid_;
    const std::int32_t chunkSize_;
    const std::int32_t chunkCount_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a chunk has landed in its slot, or a worker failed
    std::condition_variable space_;  // a slot has been emptied, or the workers must stop
    std::vector<std::optional<std::vector<SweepPoint>>> slots_;
    std::int32_t taken_ = 0;      // chunks taken by the workers
    std::int32_t delivered_ = 0;  // chunks handed on
    std::int32_t waitingForSpace_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace

SweepSummary runSweep(const FluidCase& fluidCase, const SweepGrid& grid,
                      std::span<SweepObserver* const> observers, unsigned jobs) {
    SweepSummary summary;
    summary.points = grid.pointCount();
    const auto take = [&](const SweepPoint& point) {
        for (SweepObserver* observer : observers) {
            observer->takePoint(point);
        }
        countPoint(summary, point);
    };
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(grid.pointCount()));
    if (jobs <= 1) {
        for (std::int32_t index = 0; index < grid.pointCount(); ++index) {
            take(grid.evaluate(fluidCase, index));
        }
        return summary;
    }
    ParallelSweep parallel(fluidCase, grid, jobs);
    parallel.deliver(take);
    return summary;
}

}  // namespace sepflash
