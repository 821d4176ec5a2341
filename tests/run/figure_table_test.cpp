// The table of output figures: what every writer takes its names, order and converted columns
// from, and the README's column lists held to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sepflash/sepflash.hpp>

#include "support/figure_order.hpp"

namespace sepflash {
namespace {

template <class Row>
void expectWellFormed(std::span<const Row> rows) {
    std::set<std::string_view> names;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "named twice";
        EXPECT_EQ(row.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"),
                  std::string::npos);
        EXPECT_TRUE(!row.name.empty() && row.name.front() >= 'a' && row.name.front() <= 'z');
        EXPECT_NE(row.read, nullptr);
        EXPECT_FALSE(row.description.empty());
        // A figure that must be asked for is never among the columns every row has, is worked
        // out by a computation of its own, and is asked for by a word.
        EXPECT_FALSE(row.ask >= 0 && row.defaultColumn);
        EXPECT_EQ(row.ask >= 0, row.compute != nullptr);
        EXPECT_EQ(row.ask >= 0, !row.option.empty());
        if (row.ask >= 0) {
            EXPECT_TRUE(Wanted{}.ask(row.option).asked(row.option));
            EXPECT_TRUE(row.heldFor(Wanted{}.ask(row.option)));
            EXPECT_FALSE(row.heldFor(Wanted{}));
        }
    }
}

TEST(FigureTable, EveryRowIsNamedOnceAndCanBeRead) {
    expectWellFormed(caseFigures());
    expectWellFormed(stageFigures());
}

TEST(FigureTable, ColumnsComeAsAskedForInTheTablesOrder) {
    const UnitSystem* metric = findUnitSystem("metric");
    struct Row {
        bool vaporPressure;
        const UnitSystem* units;
        std::string extras;
        std::string converted;
    };
    const Row rows[] = {
        {false, nullptr, "", ""},
        {true, nullptr, "true_vapor_pressure", ""},
        {false, findUnitSystem("field"), "", ""},
        // The density comes with a unit system, beside its converted column.
        {false, metric, "stock_tank_oil_density",
         "oil_formation_volume_factor_rm3_sm3,gas_oil_ratio_sm3_sm3,"
         "separator_gas_heating_value_mj_sm3,stock_tank_oil_density_kg_m3"},
        {true, metric, "stock_tank_oil_density,true_vapor_pressure",
         "oil_formation_volume_factor_rm3_sm3,gas_oil_ratio_sm3_sm3,"
         "separator_gas_heating_value_mj_sm3,stock_tank_oil_density_kg_m3,"
         "true_vapor_pressure_bara"},
    };
    const auto joined = [](const std::vector<FigureColumn<CaseFigure>>& columns) {
        std::string text;
        for (const FigureColumn<CaseFigure>& column : columns) {
            text += (text.empty() ? "" : ",") + column.name;
        }
        return text;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extras + " / " + row.converted);
        Wanted wanted;
        wanted.ask("tvp", row.vaporPressure);
        const FigureColumns<CaseFigure> columns = caseFigureColumns(wanted, row.units);
        EXPECT_EQ(joined(columns.defaults),
                  "oil_formation_volume_factor,stock_tank_oil_gravity,gas_oil_ratio,"
                  "separator_gas_gravity,separator_gas_heating_value,stock_tank_oil_moles");
        EXPECT_EQ(joined(columns.extras), row.extras);
        EXPECT_EQ(joined(columns.converted), row.converted);
    }
    // The stock tank oil's vapour pressures together, then the reservoir fluid's bubble point.
    Wanted every;
    every.ask("tvp").ask("vl4").ask("pb");
    const FigureColumns<CaseFigure> columns = caseFigureColumns(every, metric);
    EXPECT_EQ(
        joined(columns.extras),
        "stock_tank_oil_density,true_vapor_pressure,vapor_pressure_vl4,bubble_point_pressure");
    EXPECT_TRUE(joined(columns.converted)
                    .ends_with("true_vapor_pressure_bara,vapor_pressure_vl4_bara,"
                               "bubble_point_pressure_bara"));
}

TEST(FigureTable, AColumnReadsItsFigureAndConvertsIt) {
    Wanted wanted;
    wanted.ask("tvp");
    const Evaluation evaluation =
        evaluate(readCaseFile(SEPFLASH_EXAMPLES_DIR "/worked.case"), wanted);
    ASSERT_TRUE(evaluation.ok());
    const UnitSystem& metric = *findUnitSystem("metric");
    for (const FigureColumn<CaseFigure>& column : caseFigureColumns(wanted, &metric).converted) {
        SCOPED_TRACE(column.name);
        const float field = column.figure->read(evaluation);
        EXPECT_EQ(columnValue(column, evaluation), convert(field, column.figure->quantity, metric));
    }
    EXPECT_EQ(caseFigures()[0].read(evaluation), evaluation.result.oilFormationVolumeFactor);
}

// By name, a stage figure is the stage's number and then a stage figure's own name: a case
// figure's name after a number, a number beyond the most stages or a bare stage figure's name
// is none; and a figure's name is not the word that asks for it.
TEST(FigureTable, AStageFiguresNameIsTheStagesNumberAndTheRowsName) {
    const Evaluation evaluation = evaluate(readCaseFile(SEPFLASH_EXAMPLES_DIR "/worked.case"));
    ASSERT_TRUE(evaluation.ok());
    ASSERT_EQ(evaluation.result.stages.size(), 2u);
    EXPECT_EQ(evaluation.figure("stage_2_pressure"), evaluation.result.stages[1].pressure);
    EXPECT_TRUE(std::isnan(evaluation.figure("stage_10_pressure")));
    for (const char* none : {"stage_2_oil_formation_volume_factor", "stage_100_pressure",
                             "stage_2_gas_oil", "pressure", ""}) {
        EXPECT_THROW(static_cast<void>(evaluation.figure(none)), std::invalid_argument) << none;
    }
    EXPECT_THROW(Wanted{}.ask("true_vapor_pressure"), std::invalid_argument);
}

// A trace of nitrogen in heptanes plus at 0.01 psia and -100 deg F: the first stage's flash
// stops at its step limit, and its row says so; the second's converges.
TEST(FigureTable, AStageStoppedAtItsStepLimitReadsAsNotConverged) {
    FluidCase fluid = readCaseFile(SEPFLASH_EXAMPLES_DIR "/worked.case");
    fluid.feedComposition = {};
    fluid.feedComposition[2] = 0.01f;
    fluid.feedComposition[11] = 0.99f;
    fluid.stagePressure[0] = 0.01f;
    fluid.stageTemperature[0] = -100.0f;
    const Evaluation evaluation = evaluate(fluid);
    ASSERT_TRUE(evaluation.ok());
    ASSERT_EQ(evaluation.result.stages.size(), 2u);
    ASSERT_FALSE(evaluation.result.stages[0].converged);
    const auto converged = std::find_if(stageFigures().begin(), stageFigures().end(),
                                        [](const StageFigure& f) { return f.name == "converged"; });
    ASSERT_NE(converged, stageFigures().end());
    EXPECT_EQ(converged->kind, FigureKind::flag);
    EXPECT_EQ(converged->read(EvaluatedStage{&evaluation, 0}), 0.0f);
    EXPECT_EQ(converged->read(EvaluatedStage{&evaluation, 1}), 1.0f);
    EXPECT_EQ(evaluation.figure("stage_1_converged"), 0.0f);
    EXPECT_EQ(evaluation.figure("stage_2_converged"), 1.0f);
    // And so do its warnings, for the stage.
    const Warning* stopped = evaluation.firstWarning(WarningAbout::result);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->code, warning_code::kFlashNotConverged);
    EXPECT_EQ(stopped->subject, "stage_1");
}

// Each line of the README's examples that lists columns names them in the table's order.
TEST(FigureTable, TheReadmesColumnListsFollowTheTable) {
    struct Document {
        const char* path;
        bool listsColumns;
    };
    // Only the main README must contain a column list. The other two may have none, but any list
    // found in them is checked as well.
    for (const auto& [path, listsColumns] :
         {Document{SEPFLASH_SOURCE_DIR "/README.md", true},
          Document{SEPFLASH_SOURCE_DIR "/sweep/README.md", false},
          Document{SEPFLASH_SOURCE_DIR "/python/README.md", false}}) {
        std::ifstream file(path);
        ASSERT_TRUE(file) << path;
        int lists = 0;
        for (std::string line; std::getline(file, line);) {
            const std::vector<std::string> names = testing::splitNames(line);
            // A line with fewer than four names is not taken for a column list: it is neither
            // checked nor counted.
            if (names.size() < 4) {
                continue;
            }
            // Either of these two names marks a line as a stage list; any other line is held to
            // the case columns. A new stage list in a README therefore needs one of them to be
            // judged against the right table.
            const bool stages =
                std::find(names.begin(), names.end(), "vapor_fraction") != names.end()
                || std::find(names.begin(), names.end(), "cumulative_gas_oil_ratio") != names.end();
            SCOPED_TRACE(line);
            EXPECT_EQ(testing::outOfOrder(
                          names, stages ? testing::everyStageColumn() : testing::everyCaseColumn()),
                      "");
            ++lists;
        }
        // Without this count the test would pass having compared nothing, should no line be
        // recognised as a list any more.
        if (listsColumns) {
            EXPECT_GT(lists, 0) << path << " lists no columns";
        }
    }
}

}  // namespace
}  // namespace sepflash
