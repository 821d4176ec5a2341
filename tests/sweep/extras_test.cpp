// What the sweep adds only when asked: a limit on the stock tank oil's vapour pressure met by
// heating the last stage, the figures beyond the five answers, sweeps of a stage's temperature,
// and metric columns in the CSV.
// Each is checked against single runs of the train, so that a fault in the wiring (a stage's
// pressure set where its temperature was meant, a column one place off, a factor rounded
// differently) shows as a difference in the bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "console/answer_convert.hpp"
#include "flash/separator_train.hpp"
#include "flash/train_figures.hpp"
#include "support/figure_order.hpp"
#include "support/same_float.hpp"
#include "support/xml_check.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// A CSV file as its header's names to each record's fields.
struct Table {
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;
};

Table csvTable(const std::string& path) {
    Table table;
    const std::vector<std::string> records = testing::crLfRecords(testing::readBytes(path));
    if (records.empty()) {
        ADD_FAILURE() << "no header in " << path;
        return table;
    }
    table.names = testing::csvFields(records[0]);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string> fields = testing::csvFields(records[r]);
        EXPECT_EQ(fields.size(), table.names.size()) << records[r];
        std::map<std::string, std::string>& row = table.rows.emplace_back();
        for (std::size_t k = 0; k < fields.size() && k < table.names.size(); ++k) {
            row[table.names[k]] = fields[k];
        }
    }
    return table;
}

float answerValue(const std::string& text) {
    const Read<float> read = toReal(text);
    EXPECT_TRUE(read) << text;
    return read.value;
}

// The true vapour pressure of the train of the case with these pressures and last-stage
// temperature, as the library gives it to anyone.
float vaporPressureAt(FluidCase fluidCase, float p1, float p2, float lastTemperature) {
    fluidCase.stagePressure[0] = p1;
    fluidCase.stagePressure[1] = p2;
    fluidCase.stageTemperature[2] = lastTemperature;
    std::vector<Warning> warnings;
    return trueVaporPressure(runSeparatorTrain(fluidCase), warnings);
}

using VaporPressureLimit = testing::ScratchDirectory;

TEST_F(VaporPressureLimit, ALooseLimitKeepsTheUnlimitedOptimumToTheBit) {
    const std::string answers = testing::volatileCaseText();
    ASSERT_EQ(testing::runTool({"--optimize", "--csv", "free.csv"}, answers).status, kSweepDone);
    const testing::ToolRun run =
        testing::runTool({"--optimize", "--max-tvp", "30", "--csv", "limited.csv"}, answers);
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_NE(run.out.find("The limit of 30 psia is not active"), std::string::npos) << run.out;

    const Table free = csvTable("free.csv");
    const Table limited = csvTable("limited.csv");
    ASSERT_EQ(free.rows.size(), 1u);
    ASSERT_EQ(limited.rows.size(), 1u);
    // The default columns keep their places; the limit's come after them.
    ASSERT_GE(limited.names.size(), free.names.size());
    EXPECT_EQ(std::vector(limited.names.begin(),
                          limited.names.begin() + static_cast<std::ptrdiff_t>(free.names.size())),
              free.names);
    for (const std::string& name : free.names) {
        EXPECT_EQ(limited.rows[0].at(name), free.rows[0].at(name)) << name;
    }
    EXPECT_EQ(limited.rows[0].at("stage_3_temperature"), "60");
    EXPECT_LE(answerValue(limited.rows[0].at("true_vapor_pressure")), 30.0f);
}

TEST_F(VaporPressureLimit, ATightLimitHeatsTheLastStageNoFurtherThanItMust) {
    const std::string answers = testing::volatileCaseText();
    const testing::ToolRun run =
        testing::runTool({"--optimize", "--max-tvp", "10", "--csv", "limited.csv"}, answers);
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_NE(run.out.find("The limit of 10 psia is active"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("giving up "), std::string::npos) << run.out;
    // The limited figure heads a column of its own after the six.
    EXPECT_NE(run.out.find("  Oil moles        TVP\n               bbl/STB    deg API    SCF/STB "
                           "   air = 1    BTU/SCF    mol/mol       psia\n    Optimum "),
              std::string::npos)
        << run.out;

    const Table limited = csvTable("limited.csv");
    ASSERT_EQ(limited.rows.size(), 1u);
    const std::map<std::string, std::string>& row = limited.rows[0];
    const float p1 = answerValue(row.at("stage_1_pressure"));
    const float p2 = answerValue(row.at("stage_2_pressure"));
    const float heated = answerValue(row.at("stage_3_temperature"));
    EXPECT_GT(heated, 60.0f);
    EXPECT_LT(heated, 200.0f);

    // The reported point is one train at the reported answers, and meets the limit to 0.01 psia.
    FluidCase fluidCase = testing::caseFrom(answers);
    const float vaporPressure = vaporPressureAt(fluidCase, p1, p2, heated);
    EXPECT_GE(vaporPressure, 9.99f);
    EXPECT_LE(vaporPressure, 10.0f);
    EXPECT_THAT(answerValue(row.at("true_vapor_pressure")), SameFloat(vaporPressure));
    FluidCase changed = fluidCase;
    changed.stagePressure[0] = p1;
    changed.stagePressure[1] = p2;
    changed.stageTemperature[2] = heated;
    const TrainResult alone = runSeparatorTrain(changed);
    EXPECT_THAT(answerValue(row.at("stock_tank_oil_gravity")),
                SameFloat(alone.stockTankOilGravity));
    EXPECT_THAT(answerValue(row.at("oil_formation_volume_factor")),
                SameFloat(alone.oilFormationVolumeFactor));
    // A hundredth of a degree cooler breaks it: no more heating than needed.
    EXPECT_GT(vaporPressureAt(fluidCase, p1, p2, heated - 0.01f), 10.0f);
}

TEST_F(VaporPressureLimit, ALimitNoHeatingMeetsEndsInAFailureAndAnEmptyCsv) {
    const testing::ToolRun run = testing::runTool(
        {"--optimize", "--max-tvp", "1", "--max-temperature", "150", "--csv", "limited.csv"},
        testing::volatileCaseText());
    EXPECT_EQ(run.status, kSweepFailed);
    EXPECT_NE(run.err.find("no pressures of the search keep the stock tank oil's true vapour "
                           "pressure at or below 1 psia, even with the last stage at 150 deg F"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("there is no optimum"), std::string::npos) << run.out;
    EXPECT_TRUE(csvTable("limited.csv").rows.empty());
}

// The figures of the case with these pressures and last-stage temperature, as the library
// evaluates it for anyone.
Evaluation evaluationAt(FluidCase fluidCase, float p1, float p2, float lastTemperature) {
    fluidCase.stagePressure[0] = p1;
    fluidCase.stagePressure[1] = p2;
    fluidCase.stageTemperature[2] = lastTemperature;
    return evaluate(fluidCase, Wanted{}.ask("vl4"));
}

// --max-vl4 heats as --max-tvp does, judged by the vapour pressure at V/L = 4, which lies below
// the true vapour pressure: the same limit needs less heat.
TEST_F(VaporPressureLimit, AVl4LimitIsJudgedByItsOwnFigure) {
    const std::string answers = testing::volatileCaseText();
    const testing::ToolRun run =
        testing::runTool({"--optimize", "--max-vl4", "10", "--csv", "limited.csv"}, answers);
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_NE(run.out.find("the vapour pressure at V/L = 4 at most 10 psia"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("brings the vapour pressure at V/L = 4 to "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  Oil moles        VL4\n"), std::string::npos) << run.out;

    const Table limited = csvTable("limited.csv");
    ASSERT_EQ(limited.rows.size(), 1u);
    EXPECT_EQ(std::vector(limited.names.end() - 2, limited.names.end()),
              (std::vector<std::string>{"stage_3_temperature", "vapor_pressure_vl4"}));
    const std::map<std::string, std::string>& row = limited.rows[0];
    const float p1 = answerValue(row.at("stage_1_pressure"));
    const float p2 = answerValue(row.at("stage_2_pressure"));
    const float heated = answerValue(row.at("stage_3_temperature"));
    const FluidCase fluidCase = testing::caseFrom(answers);
    const Evaluation alone = evaluationAt(fluidCase, p1, p2, heated);
    ASSERT_TRUE(alone.ok());
    EXPECT_THAT(answerValue(row.at("vapor_pressure_vl4")),
                SameFloat(alone.figure("vapor_pressure_vl4")));
    EXPECT_LE(alone.figure("vapor_pressure_vl4"), 10.0f);
    EXPECT_THAT(answerValue(row.at("stock_tank_oil_gravity")),
                SameFloat(alone.result.stockTankOilGravity));
    EXPECT_THAT(answerValue(row.at("oil_formation_volume_factor")),
                SameFloat(alone.result.oilFormationVolumeFactor));
    EXPECT_GT(evaluationAt(fluidCase, p1, p2, heated - 0.01f).figure("vapor_pressure_vl4"), 10.0f);
    EXPECT_GT(heated, 60.0f);
    EXPECT_LT(vaporPressureAt(fluidCase, p1, p2, heated), 20.0f);
    EXPECT_GT(vaporPressureAt(fluidCase, p1, p2, heated), 10.0f) << "the true one lies above";
}

// Over the one-stage fluid, from some 2000 psia on the stock tank oil holds so much gas that
// its true vapour pressure lies above what the method looks for: those points are counted, and
// the first of them says why, -q or not.
TEST_F(VaporPressureLimit, PointsWithoutAVaporPressureAreCountedAndTheFirstSaysWhy) {
    const testing::ToolRun run =
        testing::runTool({"-q", "--from", "100", "--to", "2500", "--points", "5", "--max-tvp", "20",
                          "--csv", "sweep.csv"},
                         testing::oneStageCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_EQ(run.err,
              "sepflash-sweep: 3 of 5 points have a true vapour pressure above 20 psia (at the "
              "case's last-stage temperature where the sweep does not move it)\n"
              "sepflash-sweep: 2 of 5 points have no true vapour pressure, left empty: 0 whose "
              "train met an arithmetic fault, 2 whose vapour pressure could not be found (the "
              "first: the stock tank oil's true vapour pressure is left empty: it is above 1000 "
              "psia (at 100 deg F the oil would still release gas there))\n");
}

// --vl4 and --pb give each point the figures one evaluation of it gives, on any number of
// threads.
TEST_F(VaporPressureLimit, EveryPointOfASweepHoldsTheFiguresAskedFor) {
    const std::string answers = testing::workedCaseText();
    const testing::ToolRun run =
        testing::runTool({"--from", "100", "--to", "1000", "--points", "10", "--vl4", "--pb", "-j",
                          "3", "--csv", "sweep.csv"},
                         answers);
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    const Table sweep = csvTable("sweep.csv");
    ASSERT_EQ(sweep.rows.size(), 10u);
    EXPECT_EQ(std::vector(sweep.names.end() - 2, sweep.names.end()),
              (std::vector<std::string>{"vapor_pressure_vl4", "bubble_point_pressure"}));
    Wanted wanted;
    wanted.ask("vl4").ask("pb");
    wanted.inputWarnings = false;
    FluidCase fluidCase = testing::caseFrom(answers);
    for (const auto& row : sweep.rows) {
        SCOPED_TRACE(row.at("stage_1_pressure"));
        fluidCase.stagePressure[0] = answerValue(row.at("stage_1_pressure"));
        const Evaluation alone = evaluate(fluidCase, wanted);
        // The separator gas grows heavier than the correlation's data as stage 1 rises.
        ASSERT_LE(alone.warnings.size(), 1u);
        EXPECT_EQ(row.at("warnings"), alone.warnings.empty() ? "" : alone.warnings[0].text);
        EXPECT_THAT(answerValue(row.at("vapor_pressure_vl4")),
                    SameFloat(alone.figure("vapor_pressure_vl4")));
        EXPECT_THAT(answerValue(row.at("bubble_point_pressure")),
                    SameFloat(alone.figure("bubble_point_pressure")));
        if (!alone.warnings.empty()) {
            EXPECT_EQ(alone.warnings[0].code, warning_code::kBubblePointExtrapolated);
            EXPECT_EQ(alone.warnings[0].subject, "bubble_point_pressure");
        }
    }
}

using GridUnderLimit = testing::ScratchDirectory;

TEST_F(GridUnderLimit, PointsAboveTheLimitAreMarkedCountedAndHatched) {
    const testing::ToolRun run = testing::runTool(
        {"--stage",   "1",    "--from", "300",      "--to",  "1500",    "--points", "5",
         "--stage",   "2",    "--from", "30",       "--to",  "300",     "--points", "4",
         "--max-tvp", "22.4", "--csv",  "grid.csv", "--svg", "grid.svg"},
        testing::volatileCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    const Table grid = csvTable("grid.csv");
    ASSERT_EQ(grid.rows.size(), 20u);
    int above = 0;
    for (const auto& row : grid.rows) {
        const float vaporPressure = answerValue(row.at("true_vapor_pressure"));
        EXPECT_EQ(row.at("tvp_ok"), vaporPressure <= 22.4f ? "true" : "false");
        above += row.at("tvp_ok") == "false" ? 1 : 0;
    }
    // The limit is chosen to split this grid.
    EXPECT_GT(above, 0);
    EXPECT_LT(above, 20);
    const std::string count = std::to_string(above) + " of 20 points";
    EXPECT_NE(run.err.find(count + " have a true vapour pressure above 22.4 psia"),
              std::string::npos)
        << run.err;
    const std::string svg = testing::readBytes("grid.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_NE(svg.find("hatched: " + count + " above"), std::string::npos);
    EXPECT_GT(testing::occurrences(svg, "class=\"tvp-above\""), 0u);
}

using TemperatureSweep = testing::ScratchDirectory;

TEST_F(TemperatureSweep, EachPointIsOneTrainAtThatTemperature) {
    const std::string answers = testing::volatileCaseText();
    const testing::ToolRun run =
        testing::runTool({"--vary", "temperature", "--stage", "2", "--from", "40", "--to", "160",
                          "--points", "7", "--csv", "sweep.csv", "-j", "3"},
                         answers);
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_TRUE(run.out.starts_with(
        "Stage 2 temperature sweep: 7 points from 40 to 160 deg F (the case: 85 deg F)\n"))
        << run.out;
    const Table sweep = csvTable("sweep.csv");
    ASSERT_EQ(sweep.names.front(), "stage_2_temperature");
    ASSERT_EQ(sweep.rows.size(), 7u);
    const FluidCase fluidCase = testing::caseFrom(answers);
    for (std::size_t i = 0; i < sweep.rows.size(); ++i) {
        const auto& row = sweep.rows[i];
        const float temperature = answerValue(row.at("stage_2_temperature"));
        EXPECT_THAT(temperature, SameFloat(40.0f + (20.0f * static_cast<float>(i))));
        FluidCase changed = fluidCase;
        changed.stageTemperature[1] = temperature;
        const TrainResult alone = runSeparatorTrain(changed);
        SCOPED_TRACE(row.at("stage_2_temperature"));
        EXPECT_THAT(answerValue(row.at("oil_formation_volume_factor")),
                    SameFloat(alone.oilFormationVolumeFactor));
        EXPECT_THAT(answerValue(row.at("stock_tank_oil_gravity")),
                    SameFloat(alone.stockTankOilGravity));
        EXPECT_THAT(answerValue(row.at("gas_oil_ratio")), SameFloat(alone.gasOilRatio));
        EXPECT_THAT(answerValue(row.at("stock_tank_oil_moles")),
                    SameFloat(alone.stockTankOilMoles));
    }
}

TEST_F(TemperatureSweep, TheDefaultRangeRunsFromTheCaseToTheHottest) {
    const testing::ToolRun run =
        testing::runTool({"--vary", "temperature", "--stage", "3", "--points", "3",
                          "--max-temperature", "120", "--svg", "heated.svg"},
                         testing::volatileCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_TRUE(run.out.starts_with(
        "Stage 3 temperature sweep: 3 points from 60 to 120 deg F (the case: 60 deg F)\n"))
        << run.out;
    // Heating the stock tank is what a heated stock tank does: no warning that the last stage
    // is swept, as there is for its pressure.
    EXPECT_EQ(run.err.find("is the last stage"), std::string::npos) << run.err;
    const std::string svg = testing::readBytes("heated.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_NE(svg.find("Stage 3 temperature, \u00B0F"), std::string::npos);
    EXPECT_EQ(svg.find("psia"), std::string::npos);
}

TEST_F(TemperatureSweep, TheOptimiserMovesTemperaturesAndReportsOneTrainAtThem) {
    const std::string answers = testing::volatileCaseText();
    const testing::ToolRun run = testing::runTool({"--optimize", "--vary", "temperature", "--min",
                                                   "40", "--max", "160", "--csv", "optimum.csv"},
                                                  answers);
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_TRUE(run.out.starts_with(
        "Stages 1 and 2 for the highest stock tank oil gravity, from 40 to 160 deg F: "))
        << run.out;
    const Table optimum = csvTable("optimum.csv");
    ASSERT_EQ(optimum.rows.size(), 1u);
    const auto& row = optimum.rows[0];
    FluidCase changed = testing::caseFrom(answers);
    const FluidCase own = changed;
    for (std::size_t stage = 0; stage < 3; ++stage) {
        const std::string& text = row.at("stage_" + std::to_string(stage + 1) + "_temperature");
        changed.stageTemperature[stage] = answerValue(text);
        EXPECT_GE(changed.stageTemperature[stage], 40.0f) << text;
        EXPECT_LE(changed.stageTemperature[stage], 160.0f) << text;
    }
    // The last stage is kept, and so are every stage's pressures.
    EXPECT_THAT(changed.stageTemperature[2], SameFloat(own.stageTemperature[2]));
    EXPECT_EQ(changed.stagePressure, own.stagePressure);
    const TrainResult alone = runSeparatorTrain(changed);
    EXPECT_THAT(answerValue(row.at("stock_tank_oil_gravity")),
                SameFloat(alone.stockTankOilGravity));
    EXPECT_GE(alone.stockTankOilGravity, runSeparatorTrain(own).stockTankOilGravity);
}

// The metric factors from the definitions of the units, formed here on their own.
constexpr double kBaraPerPsia = 6894.757293168 / 100000.0;
constexpr double kMegajoulesPerSm3PerBtuPerScf = (1055.05585262 / 0.028316846592) / 1.0e6;
constexpr double kKilogramsPerCubicMetre = 16.018463373960138;

struct MetricColumn {
    std::string metric;
    std::string field;
    double (*convert)(double);
};

const std::vector<MetricColumn>& metricColumns() {
    static const std::vector<MetricColumn> columns = {
        {"oil_formation_volume_factor_rm3_sm3", "oil_formation_volume_factor",
         [](double v) { return v; }},
        {"gas_oil_ratio_sm3_sm3", "gas_oil_ratio", [](double v) { return v / 5.615; }},
        {"stock_tank_oil_density_kg_m3", "stock_tank_oil_density",
         [](double v) { return v * kKilogramsPerCubicMetre; }},
        {"separator_gas_heating_value_mj_sm3", "separator_gas_heating_value",
         [](double v) { return v * kMegajoulesPerSm3PerBtuPerScf; }},
        {"true_vapor_pressure_bara", "true_vapor_pressure",
         [](double v) { return v * kBaraPerPsia; }},
        {"stage_1_pressure_bara", "stage_1_pressure", [](double v) { return v * kBaraPerPsia; }},
        {"stage_2_pressure_bara", "stage_2_pressure", [](double v) { return v * kBaraPerPsia; }},
        {"stage_3_pressure_bara", "stage_3_pressure", [](double v) { return v * kBaraPerPsia; }},
        {"stage_3_temperature_degc", "stage_3_temperature",
         [](double v) { return (v - 32.0) / 1.8; }},
    };
    return columns;
}

// Every metric column of every record is its field column converted, to the last bit of the
// double; a record with a fault has both empty. Returns how many pairs were compared.
int checkMetricColumns(const Table& table) {
    int compared = 0;
    for (const MetricColumn& column : metricColumns()) {
        const bool hasMetric =
            std::find(table.names.begin(), table.names.end(), column.metric) != table.names.end();
        const bool hasField =
            std::find(table.names.begin(), table.names.end(), column.field) != table.names.end();
        if (!hasMetric) {
            continue;
        }
        EXPECT_TRUE(hasField) << column.metric << " has no field column";
        for (const auto& row : table.rows) {
            const std::string& field = row.at(column.field);
            const std::string& metric = row.at(column.metric);
            SCOPED_TRACE(column.metric + " of " + field);
            if (field.empty()) {
                EXPECT_EQ(metric, "");
                continue;
            }
            const auto single = static_cast<double>(answerValue(field));
            // The single nearest the conversion in double, in digits that read back to it.
            EXPECT_EQ(answerValue(metric), static_cast<float>(column.convert(single)));
            ++compared;
        }
    }
    return compared;
}

using MetricUnits = testing::ScratchDirectory;

TEST_F(MetricUnits, EachMetricColumnIsItsFieldColumnConverted) {
    // A sweep with a fault at its first point, whose figures are empty in both units, and which
    // is counted among the points without a vapour pressure, -q or not.
    const testing::ToolRun faulty =
        testing::runTool({"-q", "--from", "0.0001", "--to", "100", "--points", "12", "--units",
                          "metric", "--max-tvp", "25", "--csv", "sweep.csv"},
                         testing::workedCaseText());
    ASSERT_EQ(faulty.status, kSweepDone);
    EXPECT_NE(faulty.err.find("1 of 12 points have no true vapour pressure, left empty: 1 whose "
                              "train met an arithmetic fault, 0 whose vapour pressure could not "
                              "be found"),
              std::string::npos)
        << faulty.err;
    const Table sweep = csvTable("sweep.csv");
    ASSERT_EQ(sweep.rows.size(), 12u);
    EXPECT_EQ(sweep.rows[0].at("status"), "error");
    EXPECT_EQ(checkMetricColumns(sweep), 5 * 11 + 12);

    // The optimum under a limit, with the heated last stage's temperature in both units.
    ASSERT_EQ(testing::runTool(
                  {"--optimize", "--max-tvp", "15", "--units", "metric", "--csv", "optimum.csv"},
                  testing::volatileCaseText())
                  .status,
              kSweepDone);
    const Table optimum = csvTable("optimum.csv");
    ASSERT_EQ(optimum.rows.size(), 1u);
    EXPECT_EQ(checkMetricColumns(optimum), 9);
    // The default columns first, as without --units metric.
    EXPECT_EQ(optimum.names[12], "warnings");
    // Every figure of the table, in its order, as the batch has them too.
    for (const Table* table : {&sweep, &optimum}) {
        const std::vector<std::string> figures = testing::everyCaseColumn();
        std::vector<std::string> named;
        for (const std::string& name : table->names) {
            if (std::find(figures.begin(), figures.end(), name) != figures.end()) {
                named.push_back(name);
            }
        }
        EXPECT_EQ(named, figures);
    }
}

TEST(MetricUnitsAlone, AskForTheCsvTheyAddTo) {
    const testing::ToolRun run = testing::runTool({"--units", "metric"}, testing::workedCaseText());
    EXPECT_EQ(run.status, kSweepUsage);
    EXPECT_EQ(run.err,
              "sepflash-sweep: --units metric adds columns to the CSV: give --csv (see --help)\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace sepflash
