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

namespace sepflash {

// The library's version, "X.Y.Z". Semantic versioning: the same inputs give the same bits from
// one version to the next unless the changelog says otherwise.
SEPFLASH_API std::string_view version();

// Reads a case from the answers of the dialogue, one per line in the order of the questions,
// exactly as the sepflash program reads its standard input (no prompts are shown). Throws
// FatalError with the code of the console's error report for an answer that cannot be read or
// for input that ends before the last answer (1298).
SEPFLASH_API FluidCase readCase(std::string_view answers);

// The same, adding to warnings one line for each answer line that held more than one value
// (the rest of such a line is ignored: "4,000" reads as 4).
SEPFLASH_API FluidCase readCase(std::string_view answers, std::vector<std::string>& warnings);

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
// flash stopped at its step limit or figures outside what the method can describe. One line
// each, without the "sepflash: warning: " the program puts before them. A warning never
// changes a result.
SEPFLASH_API std::vector<std::string> caseWarnings(const FluidCase& fluidCase,
                                                   const TrainResult* result = nullptr);

// Figures beyond the five answers, worked out only when asked for, so that a plain run costs
// no more for them. None ever ends a run or throws for a fault of its own arithmetic: such a
// figure is left NaN and a line saying which and why is added to warnings.
//
// Fills in each stage's cumulativeGasOilRatio, liquidDensity and shrinkageFactor, for a result
// runSeparatorTrain gave for this case, with the same checked arithmetic as the train.
SEPFLASH_API void addStageFigures(const FluidCase& fluidCase, TrainResult& result,
                                  std::vector<std::string>& warnings);

// The stock tank oil's true vapour pressure [psia], the method's estimate: the pressure at
// which the oil is at its bubble point at 100 deg F by the method's own equilibrium ratios (the
// sum of x_i K_i(p, 100 deg F) is 1), found by bisection in (0.1, 1000) psia to within
// 0.01 psia. Not a laboratory Reid vapour pressure. NaN, with a warning, where there is no root
// in that range.
SEPFLASH_API float trueVaporPressure(const TrainResult& result, std::vector<std::string>& warnings);

// The sum of x_i K_i(p, T) over the components, minus 1, in the method's arithmetic: what
// trueVaporPressure brings to 0, for checking a root. Throws FatalError as the equilibrium
// ratios do (a pressure of 0, an overflow).
SEPFLASH_API double bubblePointResidual(const Composition& liquid, float pressure,
                                        float temperature);

// One evaluation of a case, the way every front end runs one: the train, the warnings, and the
// figures asked for beyond the five answers, with the fatal error held rather than thrown.

// The figures asked for beyond the five answers and the stages, each worked out only then.
struct Wanted {
    bool stageFigures = false;       // each stage's cumulative GOR, liquid density, shrinkage
    bool trueVaporPressure = false;  // the stock tank oil's, at 100 deg F
    bool vaporPressureVl4 = false;   // the stock tank oil's at V/L = 4, at 100 deg F
    bool bubblePoint = false;        // the reservoir fluid's, by Standing's correlation
    // The warnings of the case as entered; off where they are shown once for many evaluations
    // of one case (the points of a sweep).
    bool inputWarnings = true;
};

// What a warning is about, so that a front end can show those it has not shown already (a sweep
// shows the case's once, and each point's result's).
enum class WarningAbout : std::uint8_t {
    answers,  // an answer line that held more than one value
    input,    // the case as entered
    result,   // the train's result
    figure,   // a figure beyond the five answers that was left NaN
};

struct Warning {
    WarningAbout about = WarningAbout::input;
    std::string text;  // one line, without the "sepflash: warning: " of the programs
};

struct Evaluation {
    // The train's result; meaningful when error is empty. With Wanted::stageFigures its stages'
    // figures are filled in.
    TrainResult result;
    // psia, with Wanted::trueVaporPressure; NaN without it, after an error, or where there is
    // no root (a warning then says why).
    float trueVaporPressure = std::numeric_limits<float>::quiet_NaN();
    // psia, with Wanted::vaporPressureVl4: the pressure at which one flash of the stock tank oil
    // at 100 deg F gives four times the oil's volume of gas; NaN as trueVaporPressure is.
    float vaporPressureVl4 = std::numeric_limits<float>::quiet_NaN();
    // psia, with Wanted::bubblePoint: Standing's correlation of the train's gas-oil ratio, gas
    // gravity and oil gravity at the reservoir temperature; NaN without it, after an error, or
    // where the correlation gives none (a warning then says why).
    float bubblePointPressure = std::numeric_limits<float>::quiet_NaN();
    // In the order they arise: the answers', the input's, the result's, the figures'.
    std::vector<Warning> warnings;
    // The fault that ended the reading or the train: its code, message and context, as
    // readCase and runSeparatorTrain would have thrown it.
    std::optional<FatalError> error;

    bool ok() const { return !error.has_value(); }
    // The warnings' texts alone, in order, as the JSON Lines and Python show them.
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
    std::vector<std::string> warningTexts(WarningAbout about) const {
        std::vector<std::string> texts;
        for (const Warning& warning : warnings) {
            if (warning.about == about) {
                texts.push_back(warning.text);
            }
        }
        return texts;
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

// Units as data: each unit system is a row of one table, with for each quantity how a field
// figure converts into it and the suffix of its columns. The figures themselves are always the
// method's, in field units; a unit system adds converted ones beside them.

enum class Quantity : std::uint8_t {
    pressure,      // psia
    temperature,   // deg F
    volumeRatio,   // bbl/STB: reservoir volume over stock tank volume
    gasOilRatio,   // SCF/STB
    density,       // lb/ft3
    heatingValue,  // BTU/SCF
    gravity,       // air = 1, or water = 1: the same in every unit system
    moleFraction,
    count,
    none,
};
inline constexpr std::size_t kQuantityCount = 10;

// (value + offset) * factor / divisor, in double, from the exact single of the field figure:
// the form each definition takes exactly (a temperature's offset and divisor, a barrel's cubic
// feet), so that the figure is the same double however it is reached.
struct UnitConversion {
    double offset = 0.0;
    double factor = 1.0;
    double divisor = 1.0;
    std::string_view suffix;  // of a converted column, "_bara"; empty: not converted
};

struct UnitSystem {
    std::string_view name;  // as --units and units= take it: "field", "metric"
    std::array<UnitConversion, kQuantityCount> conversions;

    const UnitConversion& of(Quantity quantity) const {
        return conversions[static_cast<std::size_t>(quantity)];
    }
    // Whether the system adds columns of its own for the quantity.
    bool converts(Quantity quantity) const { return !of(quantity).suffix.empty(); }
};

// Every unit system, field first (which converts nothing).
SEPFLASH_API std::span<const UnitSystem> unitSystems();
// The system of that name, or nullptr.
SEPFLASH_API const UnitSystem* findUnitSystem(std::string_view name);
// A field figure in the system's unit of its quantity.
SEPFLASH_API double convert(float fieldValue, Quantity quantity, const UnitSystem& units);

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
