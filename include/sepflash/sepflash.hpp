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
// header holds declarations and plain data only.
//
// Thread safety: none of these functions keeps state between calls or shares any, so many
// threads may read, run and format different cases at the same time.
//
// Errors: every fault of the method (an answer that cannot be read, a division by zero, an
// overflow, ...) is thrown as sepflash::FatalError, with the message, code and status of the
// error report the sepflash program would print.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// of such a line is ignored: "4,000" reads as 4).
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
// holds its error alone. Never throws FatalError.
SEPFLASH_API Evaluation evaluateAnswers(std::string_view answers, const Wanted& wanted = {},
                                        FluidCase* fluidCase = nullptr);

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

}  // namespace sepflash

// The output figures and the studies, which use the types above.
#include "figures.hpp"
#include "studies.hpp"
