#pragma once

// sepflash: gas-oil separator flash calculations, exact to the last bit, as a library.
//
//   #include <sepflash/sepflash.hpp>
//
//   const sepflash::FluidCase fluid = sepflash::readCaseFile("worked.case");
//   const sepflash::TrainResult result = sepflash::runSeparatorTrain(fluid);
//   std::cout << result.oilFormationVolumeFactor << " bbl/STB\n";
//
// Every value is an IEEE single: the very bits the sepflash program computes and prints from.
// The calculation is compiled inside the library, so the compiler flags of a program that
// includes this header (fused multiply-add contraction, fast-math) cannot change a result: this
// header holds declarations and plain data only, and a runner of threads that computes nothing.
//
// Thread safety: none of these functions keeps state between calls or shares any, so many
// threads may read, run and format different cases at the same time.
//
// Errors: every fault of the method (an answer that cannot be read, a division by zero, an
// overflow, ...) is thrown as sepflash::FatalError, with the message, code and status of the
// error report the sepflash program would print.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/components.hpp"
#include "core/export.hpp"
#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "core/limits.hpp"
#include "core/train_result.hpp"
#include "core/warning.hpp"
#include "schema.hpp"

namespace sepflash {

// The library's version, "X.Y.Z". Semantic versioning: the same inputs give the same bits from
// one version to the next unless the changelog says otherwise.
SEPFLASH_API std::string_view version();

// Reads a case from the answers of the dialogue, one per line in the order of the questions,
// exactly as the sepflash program reads its standard input (no prompts are shown). Throws
// FatalError with the code of the console's error report for an answer that cannot be read or
// for input that ends before the last answer (1298).
SEPFLASH_API FluidCase readCase(std::string_view answers);

// The same, adding to warnings one for each answer line that held more than one value (the rest
// of such a line is ignored: "4,000" reads as 4); when an answer fails, those of the answers
// read before it are added before the error is thrown.
SEPFLASH_API FluidCase readCase(std::string_view answers, std::vector<Warning>& warnings);

// The same, from a case file, a regular file or a pipe with a writer. A file that cannot be
// opened or read, a directory, a device or a FIFO that nobody writes to throws
// std::filesystem::filesystem_error with the reason; its answers, as readCase.
SEPFLASH_API FluidCase readCaseFile(const std::filesystem::path& path);

// Flashes one mole of the fluid through the case's stages 1 .. stageCount, flashing the liquid
// of each stage again at the next: the stock tank oil (the liquid leaving the last stage, as
// the flash returned it), the separator gas (the gas of all stages over the total gas moles),
// the five answers of the report, and each stage's flash and gas. No flash takes place at
// standard conditions: they convert gas moles to SCF and fix the conditions of the stock tank
// density. Checks nothing itself: throws FatalError for a fault of the arithmetic (code 2100
// division by zero, 2101 overflow, 2133 and 2134 for powers) or a liquid density below 0
// (2140), the first met in the order of the method; its place() and context() say in which
// step it arose. Never reads past the kMaxStages slots.
SEPFLASH_API TrainResult runSeparatorTrain(const FluidCase& fluidCase);

// What a person should look at before trusting the figures: suspicious input (mole fractions
// that do not add up to 1, stage pressures that do not fall, ...) and, given the result, a
// flash stopped at its step limit or figures outside what the method can describe. A warning
// never changes a result.
SEPFLASH_API std::vector<Warning> caseWarnings(const FluidCase& fluidCase,
                                               const TrainResult* result = nullptr);

// Figures beyond the five answers are worked out only when asked for (Wanted, below), so that a
// plain run costs no more for them. None ever ends a run or throws for a fault of its own
// arithmetic: such a figure is left NaN and a warning says which and why.

// The stock tank oil's true vapour pressure [psia], the method's estimate: the pressure at
// which the oil is at its bubble point at 100 deg F by the method's own equilibrium ratios (the
// sum of x_i K_i(p, 100 deg F) is 1), found by bisection in (0.1, 1000) psia to within
// 0.01 psia. Not a laboratory Reid vapour pressure. NaN, with a warning, where there is no root
// in that range.
SEPFLASH_API float trueVaporPressure(const TrainResult& result, std::vector<Warning>& warnings);

// The sum of x_i K_i(p, T) over the components, minus 1, in the method's arithmetic: what
// trueVaporPressure brings to 0, for checking a root. Throws FatalError as the equilibrium
// ratios do (a pressure of 0, an overflow).
SEPFLASH_API double bubblePointResidual(const Composition& liquid, float pressure,
                                        float temperature);

// One evaluation of a case, the way every front end runs one: the train, the warnings, and the
// figures asked for beyond the five answers, with the fatal error held rather than thrown.

// The figures asked for beyond the five answers and the stages, each worked out only then. A
// figure is asked for by the word of its row (Figure::option): "stage_figures", "tvp", "vl4",
// "pb"; figures worked out together share one.
struct Wanted {
    // Bit i asks for the figures whose rows have the ask i (Figure::ask).
    std::uint32_t asks = 0;
    // The warnings of the case as entered; off where they are shown once for many evaluations
    // of one case (the points of a sweep).
    bool inputWarnings = true;

    // Asks for (or no longer asks for) the figures of that word. Throws std::invalid_argument
    // for a word that is no figure's.
    SEPFLASH_API Wanted& ask(std::string_view word, bool on = true);
    SEPFLASH_API bool asked(std::string_view word) const;
    bool asked(int ask) const { return ask < 0 || ((asks >> ask) & 1U) != 0; }
    // Whether anything is asked for beyond a plain evaluation.
    bool any() const { return asks != 0; }
    friend bool operator==(const Wanted&, const Wanted&) = default;
};

// The figures of an evaluation beyond the train's result are held by the rows of the figure
// table (caseFigures(), stageFigures()), not by members, so that a new figure changes no layout:
// read them through the rows, or by name with Evaluation::figure.
struct Evaluation {
    // The train's result; meaningful when error is empty.
    TrainResult result;
    // The figures worked out after the train, by the slot of their row: NaN where not asked
    // for, after an error, or where the figure could not be had (a warning then says why).
    std::vector<float> figureValues;
    // Each stage's, stageFigureSlots a stage, stage 1 first.
    std::vector<float> stageFigureValues;
    std::size_t stageFigureSlots = 0;
    // In the order they arise: the answers', the input's, the result's, the figures'.
    std::vector<Warning> warnings;
    // The fault that ended the reading or the train: its code, message and context, as
    // readCase and runSeparatorTrain would have thrown it.
    std::optional<FatalError> error;

    bool ok() const { return !error.has_value(); }
    float figureAt(std::size_t slot) const {
        return slot < figureValues.size() ? figureValues[slot]
                                          : std::numeric_limits<float>::quiet_NaN();
    }
    void setFigureAt(std::size_t slot, float value) {
        if (figureValues.size() <= slot) {
            figureValues.resize(slot + 1, std::numeric_limits<float>::quiet_NaN());
        }
        figureValues[slot] = value;
    }
    // Stage s counts from 0.
    float stageFigureAt(std::size_t stage, std::size_t slot) const {
        const std::size_t at = (stage * stageFigureSlots) + slot;
        return slot < stageFigureSlots && at < stageFigureValues.size()
                   ? stageFigureValues[at]
                   : std::numeric_limits<float>::quiet_NaN();
    }
    // A case figure by its name ("true_vapor_pressure"), or a stage figure by the name of the
    // stage's ("stage_2_liquid_density"); NaN for one it does not hold. Throws
    // std::invalid_argument for a name that is no figure's.
    SEPFLASH_API float figure(std::string_view name) const;

    // The warnings' texts alone, in order.
    std::vector<std::string> warningTexts() const {
        std::vector<std::string> texts;
        texts.reserve(warnings.size());
        for (const Warning& warning : warnings) {
            texts.push_back(warning.text);
        }
        return texts;
    }
    // The first about one thing, or nullptr.
    const Warning* firstWarning(WarningAbout about) const {
        for (const Warning& warning : warnings) {
            if (warning.about == about) {
                return &warning;
            }
        }
        return nullptr;
    }
    // Those about one thing, in order.
    std::vector<Warning> warningsAbout(WarningAbout about) const {
        std::vector<Warning> found;
        for (const Warning& warning : warnings) {
            if (warning.about == about) {
                found.push_back(warning);
            }
        }
        return found;
    }
};

// Runs the case's train and works out what wanted asks for. Never throws FatalError.
SEPFLASH_API Evaluation evaluate(const FluidCase& fluidCase, const Wanted& wanted = {});

// Works out what wanted asks for beyond the five answers for an evaluation of this case that
// holds its train (nothing after an error), adding the figures' warnings: for a caller that ran
// the train with fewer figures and wants more of some of its points. wanted.inputWarnings plays
// no part.
SEPFLASH_API void addFigures(const FluidCase& fluidCase, Evaluation& evaluation,
                             const Wanted& wanted);

// Reads the answers (as readCase does) and evaluates the case they give; the case read is
// stored in *fluidCase when it is not null. A case that cannot be read is an evaluation that
// holds its error and the warnings of the answers read before the one that failed. Never throws
// FatalError.
SEPFLASH_API Evaluation evaluateAnswers(std::string_view answers, const Wanted& wanted = {},
                                        FluidCase* fluidCase = nullptr);

// Work spread over threads whose results come back in order: the cases of a batch or of a list,
// the points of a study. The work is cut into chunks, so that threads meet once a chunk rather
// than once an item (a wake-up costs more than a train); workers run ahead of the chunk the
// calling thread waits for by at most a window of chunks, which bounds the memory held when the
// calling thread (writing rows) is slower than the workers. A thread is woken only when it can
// go on: the calling thread when the chunk it waits for lands, one worker when a slot frees.

// The threads of a run given jobs: jobs itself, or for 0 one a core (at least 1, at most
// kMaxJobs), the default of every front end's -j and jobs=.
SEPFLASH_API unsigned jobsOrDefault(unsigned jobs);

struct OrderedRunPlan {
    std::size_t chunkCount = 0;
    unsigned jobs = 1;
    // Chunks in flight per worker, and at most in all. Wide, since the chunks go out in order:
    // while one worker's chunk waits for a processor (on a busy machine, a whole time slice),
    // the others work on far ahead instead of stalling.
    std::size_t windowPerJob = 64;
    std::size_t mostInFlight = 1024;
};

// How often a run asks its caller whether to stop, while the calling thread waits.
inline constexpr std::chrono::milliseconds kStopPollInterval{5};

// For each chunk c in order: claim(c) on a worker, under the runner's lock and in chunk order,
// gives the chunk's input (a range of indices, or the next paths of a list); produce(input) on
// that worker, outside the lock, gives its result; take(result) on the calling thread, in chunk
// order. With one job all three run on the calling thread. An exception from produce or claim
// stops the workers and is thrown here; so is one from take or from stopRequested, once the
// workers have stopped.
//
// stopRequested, when given, is asked on the calling thread every kStopPollInterval while it
// waits, and as often between chunks with one job, whether the run must stop (a signal has
// come, a Python interpreter has an interrupt pending): then the run returns false at once, the
// chunks after the last taken are not taken, and the workers finish only the chunks they are
// producing. Otherwise it returns true once every chunk is taken.
template <class Claim, class Produce, class Take>
bool runChunksInOrder(const OrderedRunPlan& plan, Claim claim, Produce produce, Take take,
                      const std::function<bool()>& stopRequested = {}) {
    using Input = std::invoke_result_t<Claim&, std::size_t>;
    using Result = std::invoke_result_t<Produce&, Input&&>;
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(plan.jobs, std::max<std::size_t>(plan.chunkCount, 1)));
    using Clock = std::chrono::steady_clock;
    if (jobs <= 1) {
        Clock::time_point nextPoll = Clock::now() + kStopPollInterval;
        for (std::size_t chunk = 0; chunk < plan.chunkCount; ++chunk) {
            if (stopRequested && Clock::now() >= nextPoll) {
                if (stopRequested()) {
                    return false;
                }
                nextPoll = Clock::now() + kStopPollInterval;
            }
            take(produce(claim(chunk)));
        }
        return true;
    }
    const std::size_t window = std::clamp<std::size_t>(plan.windowPerJob * jobs, 2,
                                                       std::max<std::size_t>(plan.mostInFlight, 2));
    std::vector<std::optional<Result>> slots(window);
    std::mutex mutex;
    std::condition_variable ready;  // a chunk has landed in its slot, or a worker failed
    std::condition_variable space;  // a slot has been emptied, or the workers must stop
    std::size_t taken = 0;          // chunks claimed by the workers
    std::size_t delivered = 0;      // chunks handed to take
    std::size_t waitingForSpace = 0;
    bool stopping = false;
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            for (;;) {
                std::size_t chunk = 0;
                std::optional<Input> input;
                {
                    std::unique_lock lock(mutex);
                    ++waitingForSpace;
                    space.wait(lock, [&] { return stopping || taken < delivered + window; });
                    --waitingForSpace;
                    if (stopping || taken >= plan.chunkCount) {
                        return;
                    }
                    chunk = taken++;
                    input.emplace(claim(chunk));
                }
                Result result = produce(std::move(*input));
                bool awaited = false;
                {
                    const std::lock_guard lock(mutex);
                    slots[chunk % window] = std::move(result);
                    awaited = chunk == delivered;
                }
                // The calling thread waits for one chunk alone: the others it finds in place.
                if (awaited) {
                    ready.notify_one();
                }
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stopping = true;
            }
            ready.notify_all();
            space.notify_all();
        }
    };

    // Told to stop before they are joined, also when take has thrown: the workers waiting for
    // room would otherwise wait for ever, and the threads' destructors for them.
    struct Stopper {
        std::mutex& mutex;
        bool& stopping;
        std::condition_variable& space;
        ~Stopper() {
            {
                const std::lock_guard lock(mutex);
                stopping = true;
            }
            space.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    const Stopper stopper{mutex, stopping, space};
    workers.reserve(jobs);
    for (unsigned t = 0; t < jobs; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            // The system starts no more threads (a limit on them): those that did start take
            // every chunk between them, with the same results.
            if (workers.empty()) {
                throw;
            }
            break;
        }
    }
    for (std::size_t next = 0; next < plan.chunkCount; ++next) {
        Result result;
        bool wake = false;
        {
            std::unique_lock lock(mutex);
            std::optional<Result>& slot = slots[next % window];
            const auto landed = [&] { return slot.has_value() || failure; };
            if (!stopRequested) {
                ready.wait(lock, landed);
            }
            // The check is made outside the lock, which the workers need to hand over chunks.
            while (!landed() && !ready.wait_for(lock, kStopPollInterval, landed)) {
                lock.unlock();
                const bool stop = stopRequested();
                lock.lock();
                if (stop) {
                    return false;  // the stopper ends the workers' waits; they are joined
                }
            }
            if (failure) {
                std::rethrow_exception(failure);
            }
            result = std::move(*slot);
            slot.reset();
            delivered = next + 1;
            wake = waitingForSpace > 0;
        }
        if (wake) {
            space.notify_one();  // one slot has come free
        }
        take(std::move(result));
    }
    return true;
}

// Metric units beside field units. Each takes the exact single of a field figure and converts
// it in double, with factors from the definitions of the units; the standard conditions stay
// those of the case. sm3 and rm3 are cubic metres at standard and at reservoir conditions.
namespace metric {

// 5.615 ft3 to the barrel, the method's own.
inline constexpr double kCubicFeetPerBarrel = 5.615;
inline constexpr double kJoulesPerBtu = 1055.05585262;
inline constexpr double kCubicMetresPerCubicFoot = 0.028316846592;
inline constexpr double kPascalsPerPsi = 6894.757293168;
inline constexpr double kKilogramsPerCubicMetrePerPoundPerCubicFoot = 16.018463373960138;

SEPFLASH_API double formationVolumeFactor(float barrelsPerStockTankBarrel);  // rm3/sm3
SEPFLASH_API double gasOilRatio(float scfPerStockTankBarrel);                // sm3/sm3
SEPFLASH_API double density(float poundsPerCubicFoot);                       // kg/m3
SEPFLASH_API double heatingValue(float btuPerScf);                           // MJ/sm3
SEPFLASH_API double pressure(float psia);                                    // bara
SEPFLASH_API double temperature(float degreesFahrenheit);                    // deg C

}  // namespace metric

// The exact bytes the sepflash program writes to "Results" for this case and result: every line
// ending in CR LF, then the byte 0x1A. Changes nothing and checks no value: a value too wide
// for its field prints as asterisks.
SEPFLASH_API std::string formatResultsReport(const FluidCase& fluidCase, const TrainResult& result);

// The exact bytes of the error report the sepflash program writes for a fault, each line ending
// in CR LF: a line end, "? Error: MESSAGE", then "  Error Code" with the code right-aligned in
// 5 columns and, when the status is not 0, ", Status  " and the status in 4 upper-case hex
// digits.
SEPFLASH_API std::string formatErrorReport(const FatalError& error);

}  // namespace sepflash

// The output figures and the studies, which use the types above.
#include "figures.hpp"
#include "studies.hpp"
#include "uncertainty.hpp"

// The studies' plots, which use the studies' types.
#include "plots.hpp"
