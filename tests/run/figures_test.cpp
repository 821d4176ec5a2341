// The figures beyond the five answers, through the public header: per-stage figures, the stock
// tank oil's vapour pressures, the bubble point estimate and the metric conversions.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Example {
    std::string name;
    sepflash::FluidCase fluid;
    sepflash::TrainResult result;
};

std::vector<Example> examples() {
    std::vector<Example> all;
    for (const char* name : {"worked", "volatile_oil", "heavy_oil", "ten_stage"}) {
        const fs::path path = fs::path(SEPFLASH_EXAMPLES_DIR) / (std::string(name) + ".case");
        Example e{name, sepflash::readCaseFile(path), {}};
        e.result = sepflash::runSeparatorTrain(e.fluid);
        all.push_back(std::move(e));
    }
    return all;
}

bool containsText(const std::vector<std::string>& lines, std::string_view text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> textsOf(const std::vector<sepflash::Warning>& warnings) {
    std::vector<std::string> texts;
    for (const sepflash::Warning& warning : warnings) {
        texts.push_back(warning.text);
    }
    return texts;
}

// The stage figures worked out for a train's result as it stands, which a test may have spoilt.
sepflash::Evaluation withStageFigures(const Example& e) {
    sepflash::Evaluation evaluation;
    evaluation.result = e.result;
    sepflash::addFigures(e.fluid, evaluation, sepflash::Wanted{}.ask("stage_figures"));
    return evaluation;
}

// Stage s of the evaluation's, from 0: a stage figure by its row's name.
float stageFigure(const sepflash::Evaluation& evaluation, std::size_t s, std::string_view name) {
    return evaluation.figure("stage_" + std::to_string(s + 1) + "_" + std::string(name));
}

TEST(StageFigures, AreLeftEmptyUnlessAskedFor) {
    const Example e = examples().front();
    for (const sepflash::Wanted& wanted : {sepflash::Wanted{}, sepflash::Wanted{}.ask("tvp")}) {
        const sepflash::Evaluation evaluation = sepflash::evaluate(e.fluid, wanted);
        ASSERT_TRUE(evaluation.ok());
        for (std::size_t s = 0; s < evaluation.result.stages.size(); ++s) {
            for (const char* name :
                 {"cumulative_gas_oil_ratio", "liquid_density", "shrinkage_factor"}) {
                EXPECT_TRUE(std::isnan(stageFigure(evaluation, s, name))) << s << name;
            }
        }
    }
}

TEST(StageFigures, AddUpToTheTrainAndEndInTheStockTank) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.name);
        const sepflash::Evaluation evaluation =
            sepflash::evaluate(e.fluid, sepflash::Wanted{}.ask("stage_figures"));
        ASSERT_TRUE(evaluation.ok());
        EXPECT_TRUE(evaluation.warningsAbout(sepflash::WarningAbout::figure).empty());
        // What evaluate holds is what the figures added to a train run apart give.
        EXPECT_EQ(evaluation.stageFigureValues, withStageFigures(e).stageFigureValues);
        const std::vector<sepflash::StageResult>& stages = evaluation.result.stages;
        float sum = 0.0f;
        float previousShrinkage = 0.0f;
        for (std::size_t s = 0; s < stages.size(); ++s) {
            sum += stages[s].gasOilRatio;
            EXPECT_EQ(stageFigure(evaluation, s, "cumulative_gas_oil_ratio"), sum);
            // Each stage's liquid shrinks to the stock tank oil, less so down the train.
            const float shrinkage = stageFigure(evaluation, s, "shrinkage_factor");
            EXPECT_GT(shrinkage, previousShrinkage);
            EXPECT_LE(shrinkage, 1.0f);
            previousShrinkage = shrinkage;
        }
        const std::size_t last = stages.size() - 1;
        // Within the rounding of a sum of single values.
        EXPECT_NEAR(stageFigure(evaluation, last, "cumulative_gas_oil_ratio"), e.result.gasOilRatio,
                    static_cast<float>(stages.size()) * 1e-6f * e.result.gasOilRatio);
        if (stages[last].pressure == e.fluid.standardPressure
            && stages[last].temperature == e.fluid.standardTemperature) {
            // The same liquid at the same conditions: the stock tank oil itself, to the bit.
            EXPECT_EQ(stageFigure(evaluation, last, "liquid_density"),
                      e.result.stockTankOilDensity);
            EXPECT_EQ(stageFigure(evaluation, last, "shrinkage_factor"), 1.0f);
        }
    }
}

TEST(StageFigures, AFigureThatFaultsIsLeftEmptyWithAWarning) {
    // A stage whose liquid holds nothing heavier than methane: the density correlation divides
    // by zero, and so the stage's shrinkage cannot be had either. The other stage is unharmed.
    Example e = examples().front();
    sepflash::StageResult& first = e.result.stages.front();
    first.liquidComposition = {};
    first.liquidComposition[static_cast<std::size_t>(sepflash::ComponentIndex::methane)] = 1.0f;
    const sepflash::Evaluation evaluation = withStageFigures(e);
    EXPECT_TRUE(std::isnan(evaluation.figure("stage_1_liquid_density")));
    EXPECT_TRUE(std::isnan(evaluation.figure("stage_1_shrinkage_factor")));
    EXPECT_FALSE(std::isnan(evaluation.figure("stage_1_cumulative_gas_oil_ratio")));
    EXPECT_EQ(evaluation.figure("stage_2_shrinkage_factor"), 1.0f);
    using About = sepflash::WarningAbout;
    EXPECT_EQ(evaluation.warnings,
              (std::vector<sepflash::Warning>{
                  {About::figure, "figure-empty", "stage_1_liquid_density",
                   "the liquid density of stage 1 is left empty: REAL divide by zero"},
                  {About::figure, "figure-empty", "stage_1_shrinkage_factor",
                   "the shrinkage factor of stage 1 is left empty: it needs the stage's liquid "
                   "density"}}));

    // Without a stock tank oil volume no stage has a shrinkage factor, which is said once; the
    // densities do not need it.
    e = examples().front();
    e.result.stockTankOilDensity = 0.0f;
    const sepflash::Evaluation noOil = withStageFigures(e);
    for (std::size_t s = 0; s < e.result.stages.size(); ++s) {
        EXPECT_TRUE(std::isnan(stageFigure(noOil, s, "shrinkage_factor"))) << s;
        EXPECT_GT(stageFigure(noOil, s, "liquid_density"), 0.0f) << s;
    }
    ASSERT_EQ(noOil.warnings.size(), 1u);
    EXPECT_EQ(noOil.warnings[0].code, sepflash::warning_code::kFigureEmpty);
    EXPECT_EQ(noOil.warnings[0].subject, "shrinkage_factor");  // the row's, of every stage
    EXPECT_EQ(noOil.warnings[0].text,
              "the shrinkage factors are left empty: the stock tank oil volume gives REAL divide "
              "by zero");
}

// A running sum broken at one stage is left empty from there on, whether the stage's own ratio
// could not be had or the sum itself overflows; the stages before keep theirs.
TEST(StageFigures, TheCumulativeGasOilRatioStopsWhereItsSumBreaks) {
    for (const float broken : {NAN, 3.0e38f}) {
        SCOPED_TRACE(broken);
        Example e = examples().back();  // ten stages
        e.result.stages[3].gasOilRatio = broken;
        e.result.stages[4].gasOilRatio = broken;
        const sepflash::Evaluation evaluation = withStageFigures(e);
        const bool overflows = !std::isnan(broken);
        const std::size_t firstEmpty = overflows ? 4 : 3;
        for (std::size_t s = 0; s < e.result.stages.size(); ++s) {
            EXPECT_EQ(std::isnan(stageFigure(evaluation, s, "cumulative_gas_oil_ratio")),
                      s >= firstEmpty)
                << s;
        }
        const std::string expected =
            "the cumulative gas-oil ratio from stage " + std::to_string(firstEmpty + 1)
            + " on is left empty: "
            + (overflows ? "REAL math overflow" : "the stage's own gas-oil ratio could not be");
        const std::vector<std::string> texts = textsOf(evaluation.warnings);
        EXPECT_TRUE(containsText(texts, expected)) << (texts.empty() ? "" : texts[0]);
        // Said once, of the stage where the sum breaks.
        std::vector<std::string> subjects;
        for (const sepflash::Warning& warning : evaluation.warnings) {
            if (warning.subject.ends_with("cumulative_gas_oil_ratio")) {
                EXPECT_EQ(warning.code, sepflash::warning_code::kFigureEmpty);
                subjects.push_back(warning.subject);
            }
        }
        EXPECT_EQ(subjects, std::vector<std::string>{"stage_" + std::to_string(firstEmpty + 1)
                                                     + "_cumulative_gas_oil_ratio"});
    }
}

// The stock tank oil's molecular weight is the train's own Mo: its sum in the train's order and
// single arithmetic, and so, with the oil's moles and density, the oil's volume that the
// formation volume factor and the gas-oil ratio divide by.
TEST(OilMolecularWeight, IsTheSumOfTheOilsComponentsInTheTrainsOrder) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.name);
        sepflash::Wanted wanted;
        wanted.ask("oil_mw");
        const sepflash::Evaluation evaluation = sepflash::evaluate(e.fluid, wanted);
        float sum = 0.0f;
        for (std::size_t i = 0; i < sepflash::kComponentCount; ++i) {
            const float weight = i + 1 == sepflash::kComponentCount
                                     ? e.fluid.plusMolecularWeight
                                     : sepflash::kComponents[i].molecularWeight;
            sum = (weight * e.result.oilComposition[i]) + sum;
        }
        EXPECT_EQ(evaluation.figure("stock_tank_oil_molecular_weight"), sum);
        EXPECT_TRUE(
            std::isnan(sepflash::evaluate(e.fluid).figure("stock_tank_oil_molecular_weight")));
    }
}

TEST(TrueVaporPressure, IsTheBubblePointAt100DegreesF) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.name);
        std::vector<sepflash::Warning> warnings;
        const float tvp = sepflash::trueVaporPressure(e.result, warnings);
        EXPECT_TRUE(warnings.empty());
        // About 21 to 23 psia after a stock tank at 14.7 psia and 60 deg F; the heavy oil's
        // single stage at 80 deg F leaves a lower one.
        EXPECT_GT(tvp, 15.0f);
        EXPECT_LT(tvp, 25.0f);
        const sepflash::Composition& oil = e.result.oilComposition;
        EXPECT_NEAR(sepflash::bubblePointResidual(oil, tvp, 100.0f), 0.0, 1e-4);
        // Found to within 0.01 psia: the root lies between these two.
        EXPECT_GT(sepflash::bubblePointResidual(oil, tvp - 0.01f, 100.0f), 0.0);
        EXPECT_LT(sepflash::bubblePointResidual(oil, tvp + 0.01f, 100.0f), 0.0);
    }
}

// The figure itself, to the bit: a change of the search's steps or of its last chord shows here
// first.
TEST(TrueVaporPressure, OfTheWorkedCaseIsItsOwnSingle) {
    const std::vector<Example> all = examples();
    const auto worked =
        std::find_if(all.begin(), all.end(), [](const Example& e) { return e.name == "worked"; });
    ASSERT_NE(worked, all.end());
    std::vector<sepflash::Warning> warnings;
    EXPECT_EQ(sepflash::trueVaporPressure(worked->result, warnings), 21.153734f);
    // And so it is in an evaluation that asks for it, by its row.
    const sepflash::Evaluation evaluation =
        sepflash::evaluate(worked->fluid, sepflash::Wanted{}.ask("tvp"));
    EXPECT_EQ(evaluation.figure("true_vapor_pressure"), 21.153734f);
}

TEST(TrueVaporPressure, OutsideItsRangeIsLeftEmptyWithAWarning) {
    struct Oil {
        sepflash::ComponentIndex component;
        std::string_view warning;
        float fraction;
    };
    // Heptanes plus alone boils near 1 psia at 100 deg F by the correlation, whatever its weight:
    // only an oil whose fractions add up to far less than 1 has no root above 0.1 psia.
    const Oil oils[] = {
        {sepflash::ComponentIndex::heptanesPlus, "below 0.1 psia", 0.001f},
        {sepflash::ComponentIndex::methane, "above 1000 psia", 1.0f},
    };
    for (const Oil& oil : oils) {
        sepflash::TrainResult result;
        result.oilComposition[static_cast<std::size_t>(oil.component)] = oil.fraction;
        std::vector<sepflash::Warning> warnings;
        EXPECT_TRUE(std::isnan(sepflash::trueVaporPressure(result, warnings)));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(containsText(textsOf(warnings), oil.warning)) << warnings[0].text;
        EXPECT_EQ(warnings[0].about, sepflash::WarningAbout::figure);
        EXPECT_EQ(warnings[0].code, sepflash::warning_code::kFigureEmpty);
        EXPECT_EQ(warnings[0].subject, "true_vapor_pressure");
    }
}

sepflash::Evaluation evaluateWith(const sepflash::FluidCase& fluid, bool bubblePoint,
                                  bool vaporPressures = false) {
    sepflash::Wanted wanted;
    wanted.ask("pb", bubblePoint).ask("tvp", vaporPressures).ask("vl4", vaporPressures);
    return sepflash::evaluate(fluid, wanted);
}

// Standing's correlation worked out again in double from the train's own figures: the method's
// single arithmetic differs from it by its rounding alone.
TEST(BubblePoint, IsStandingsCorrelationOfTheTrainsFigures) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.name);
        const sepflash::Evaluation evaluation = evaluateWith(e.fluid, true);
        ASSERT_TRUE(evaluation.ok());
        const auto rs = static_cast<double>(e.result.gasOilRatio);
        const auto gasGravity = static_cast<double>(e.result.separatorGasGravity);
        const auto api = static_cast<double>(e.result.stockTankOilGravity);
        const auto temperature = static_cast<double>(e.fluid.reservoirTemperature);
        const double a = (0.00091 * temperature) - (0.0125 * api);
        const double expected =
            18.2 * ((std::pow(rs / gasGravity, 0.83) * std::pow(10.0, a)) - 1.4);
        EXPECT_NEAR(evaluation.figure("bubble_point_pressure"), expected, 0.1);
        EXPECT_TRUE(std::isnan(evaluateWith(e.fluid, false).figure("bubble_point_pressure")));
    }
}

// Unasked, only a reservoir pressure below the estimate by more than the correlation's error,
// with every input within its data; asked, any reservoir pressure below it, beside the inputs
// that lie outside the data.
TEST(BubblePoint, WarnsOfAReservoirBelowItUnaskedOnlyWithinItsData) {
    struct Row {
        std::string_view example;
        float reservoirPressure;
        bool unasked;            // a result warning of every evaluation
        std::string_view asked;  // the figure's own warning of the fluid, or "" for none
        bool outsideData;        // a figure warning naming the gas-oil ratio's range
    };
    static constexpr std::string_view kMayNotBeLiquid =
        "the fluid may not be a liquid at reservoir pressure; the formation volume factor assumes "
        "it is";
    const Row rows[] = {
        {"worked", 4000.0f, false, "", false},  // 2410.7 psia
        {"worked", 2000.0f, true, "", false},   // said once, unasked
        {"worked", 2350.0f, false, "2410.7 psia above the reservoir pressure of 2350 psia, within",
         false},
        {"volatile_oil", 5300.0f, false,
         " (bubble point estimate 5328.3 psia above the reservoir pressure of 5300 psia, within "
         "the correlation's average error of 4.8 %)",
         true},
        {"volatile_oil", 3000.0f, false,
         " (bubble point estimate 5328.3 psia above the reservoir pressure of 3000 psia)", true},
    };
    const std::vector<Example> all = examples();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.example) + " at " + std::to_string(row.reservoirPressure));
        sepflash::FluidCase fluid = std::find_if(all.begin(), all.end(), [&](const Example& e) {
                                        return e.name == row.example;
                                    })->fluid;
        fluid.reservoirPressure = row.reservoirPressure;
        const auto about = [](const sepflash::Evaluation& e, sepflash::WarningAbout what) {
            std::vector<std::string> found;
            for (const sepflash::Warning& warning : e.warningsAbout(what)) {
                if (warning.text.starts_with(kMayNotBeLiquid)) {
                    EXPECT_EQ(warning.code, sepflash::warning_code::kNotALiquid);
                    EXPECT_EQ(warning.subject, "reservoir_pressure");
                    found.push_back(warning.text);
                }
            }
            return found;
        };
        using About = sepflash::WarningAbout;
        const sepflash::Evaluation plain = evaluateWith(fluid, false);
        EXPECT_EQ(about(plain, About::result).size(), row.unasked ? 1u : 0u);
        const sepflash::Evaluation asked = evaluateWith(fluid, true);
        EXPECT_EQ(about(asked, About::result), about(plain, About::result));
        const std::vector<std::string> figure = about(asked, About::figure);
        ASSERT_EQ(figure.size(), row.asked.empty() ? 0u : 1u);
        if (!row.asked.empty()) {
            EXPECT_TRUE(containsText(figure, row.asked)) << figure[0];
        }
        EXPECT_EQ(
            containsText(textsOf(asked.warningsAbout(About::figure)),
                         "the gas-oil ratio, 1975.8876 SCF/STB, is outside 20 to 1425 SCF/STB"),
            row.outsideData);
    }
}

// Every input outside the correlation's data is named, in the order of its inputs.
TEST(BubblePoint, NamesEachInputOutsideItsData) {
    sepflash::FluidCase fluid = examples()[1].fluid;  // the volatile oil, its gas-oil ratio outside
    fluid.reservoirTemperature = 300.0f;
    const sepflash::Evaluation asked = evaluateWith(fluid, true);
    std::vector<std::string> extrapolated;
    for (const sepflash::Warning& warning : asked.warningsAbout(sepflash::WarningAbout::figure)) {
        if (warning.text.starts_with("the bubble point estimate extrapolates")) {
            EXPECT_EQ(warning.code, sepflash::warning_code::kBubblePointExtrapolated);
            EXPECT_EQ(warning.subject, "bubble_point_pressure");
            extrapolated.push_back(warning.text);
        }
    }
    EXPECT_EQ(extrapolated,
              std::vector<std::string>{
                  "the bubble point estimate extrapolates Standing's correlation beyond its data: "
                  "the gas-oil ratio, 1975.8876 SCF/STB, is outside 20 to 1425 SCF/STB; the "
                  "reservoir temperature, 300 deg F, is outside 100 to 258 deg F"});
}

TEST(VaporPressureVl4, LiesBelowTheTrueVaporPressure) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.name);
        const sepflash::Evaluation evaluation = evaluateWith(e.fluid, false, true);
        ASSERT_TRUE(evaluation.ok());
        EXPECT_TRUE(evaluation.warningsAbout(sepflash::WarningAbout::figure).empty());
        EXPECT_GT(evaluation.figure("vapor_pressure_vl4"), 1.0f);
        EXPECT_LT(evaluation.figure("vapor_pressure_vl4"),
                  evaluation.figure("true_vapor_pressure"));
        EXPECT_TRUE(std::isnan(evaluateWith(e.fluid, false).figure("vapor_pressure_vl4")))
            << "not asked for";
    }
}

// A hotter stock tank leaves less of the light ends in its oil.
TEST(VaporPressureVl4, FallsAsTheLastStageIsHeated) {
    sepflash::FluidCase fluid = examples().front().fluid;
    const auto last = static_cast<std::size_t>(fluid.stageCount - 1);
    float previous = INFINITY;
    for (const float temperature : {60.0f, 90.0f, 120.0f, 150.0f}) {
        SCOPED_TRACE(temperature);
        fluid.stageTemperature[last] = temperature;
        const float vl4 = evaluateWith(fluid, false, true).figure("vapor_pressure_vl4");
        EXPECT_LT(vl4, previous);
        previous = vl4;
    }
}

TEST(Metric, ConvertsWithFactorsFromTheUnitsDefinitions) {
    namespace metric = sepflash::metric;
    for (const float v : {14.7f, 796.803894f, 51.3488731f, 1501.08521f, -40.0f, 0.0f}) {
        const auto d = static_cast<double>(v);
        EXPECT_EQ(metric::formationVolumeFactor(v), d);
        EXPECT_EQ(metric::gasOilRatio(v), d / 5.615);
        EXPECT_EQ(metric::density(v), d * 16.018463373960138);
        EXPECT_EQ(metric::heatingValue(v), d * ((1055.05585262 / 0.028316846592) / 1e6));
        EXPECT_EQ(metric::pressure(v), d * (6894.757293168 / 100000.0));
        EXPECT_EQ(metric::temperature(v), (d - 32.0) / 1.8);
    }
    EXPECT_EQ(metric::temperature(-40.0f), -40.0);
    EXPECT_NEAR(metric::pressure(14.7f), 1.01353, 1e-5);
}

// A unit system is a row of the table: field converts nothing, and metric's row gives what the
// metric functions give, to the bit.
TEST(UnitSystems, AreRowsOfOneTable) {
    using sepflash::Quantity;
    ASSERT_GE(sepflash::unitSystems().size(), 2u);
    EXPECT_EQ(sepflash::unitSystems().front().name, "field");
    EXPECT_EQ(sepflash::findUnitSystem("kelvin"), nullptr);
    const sepflash::UnitSystem& field = *sepflash::findUnitSystem("field");
    const sepflash::UnitSystem& metric = *sepflash::findUnitSystem("metric");
    for (std::size_t q = 0; q < sepflash::kQuantityCount; ++q) {
        EXPECT_FALSE(field.converts(static_cast<Quantity>(q)));
        EXPECT_EQ(sepflash::convert(796.8039f, static_cast<Quantity>(q), field),
                  static_cast<double>(796.8039f));
    }
    for (const float v : {14.7f, 796.803894f, -40.0f}) {
        EXPECT_EQ(sepflash::convert(v, Quantity::pressure, metric), sepflash::metric::pressure(v));
        EXPECT_EQ(sepflash::convert(v, Quantity::temperature, metric),
                  sepflash::metric::temperature(v));
        EXPECT_EQ(sepflash::convert(v, Quantity::gasOilRatio, metric),
                  sepflash::metric::gasOilRatio(v));
    }
    EXPECT_EQ(metric.of(Quantity::heatingValue).suffix, "_mj_sm3");
    // A gravity and a molecular weight are the same number in every system; each quantity's
    // unit is named for people in each.
    struct Unit {
        Quantity quantity;
        std::string_view field;
        std::string_view metric;
    };
    for (const Unit& unit : {
             Unit{Quantity::pressure, "psia", "bara"},
             Unit{Quantity::temperature, "deg F", "deg C"},
             Unit{Quantity::gasOilRatio, "SCF/STB", "sm3/sm3"},
             Unit{Quantity::oilGravity, "deg API", "deg API"},
             Unit{Quantity::gasGravity, "air = 1", "air = 1"},
             Unit{Quantity::specificGravity, "water = 1", "water = 1"},
             Unit{Quantity::molecularWeight, "lb/lb-mole", "g/mol"},
         }) {
        SCOPED_TRACE(unit.field);
        EXPECT_EQ(field.unit(unit.quantity), unit.field);
        EXPECT_EQ(metric.unit(unit.quantity), unit.metric);
        const bool converts =
            unit.field != unit.metric && unit.quantity != Quantity::molecularWeight;
        EXPECT_EQ(metric.converts(unit.quantity), converts);
        if (!converts) {
            EXPECT_EQ(sepflash::convert(0.8515f, unit.quantity, metric),
                      static_cast<double>(0.8515f));
        }
    }
}

}  // namespace
