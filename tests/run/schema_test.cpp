// The schema of the library's edge: the case's fields by their public names and places, the
// one formatter, and figures by name.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {
namespace {

// The names later front ends take as column and input names: never to change.
std::vector<std::string> publicFieldNames() {
    // Spelt out here and not drawn from the schema, so that a renamed, moved or dropped field
    // fails the comparison. With the ten stages and the last four, the list comes to 39 names.
    std::vector<std::string> names = {
        "carbon_dioxide",
        "hydrogen_sulfide",
        "nitrogen",
        "methane",
        "ethane",
        "propane",
        "isobutane",
        "n_butane",
        "isopentane",
        "n_pentane",
        "hexanes",
        "heptanes_plus",
        "heptanes_plus_specific_gravity",
        "heptanes_plus_molecular_weight",
        "stage_count",
    };
    // All ten stages are named, whatever count a case has, with the pressure before the
    // temperature as in the dialogue.
    for (int n = 1; n <= 10; ++n) {
        names.push_back("stage_" + std::to_string(n) + "_pressure");
        names.push_back("stage_" + std::to_string(n) + "_temperature");
    }
    for (const char* name : {"reservoir_pressure", "reservoir_temperature", "standard_pressure",
                             "standard_temperature"}) {
        names.emplace_back(name);
    }
    return names;
}

TEST(Schema, TheCaseFieldsAreThePublicNamesInTheOrderOfTheQuestions) {
    std::vector<std::string> names;
    for (const CaseField& field : caseFields()) {
        names.emplace_back(field.name);
        SCOPED_TRACE(field.name);
        // Compares addresses: the lookup must return the entry of the table itself, not an equal
        // copy.
        EXPECT_EQ(findCaseField(field.name), &field);
        EXPECT_FALSE(field.label.empty());
        EXPECT_FALSE(field.description.empty());
        EXPECT_FALSE(field.python.empty());
        EXPECT_FALSE(field.javascript.empty());
        // "stage_count" has the prefix but belongs to the case as a whole, so its stage must not
        // be above 0.
        EXPECT_EQ(field.stage > 0, field.name.starts_with("stage_") && field.name != "stage_count");
    }
    EXPECT_EQ(names, publicFieldNames());
    // A stage past the tenth is answered with a null pointer, not an exception.
    EXPECT_EQ(findCaseField("stage_11_pressure"), nullptr);

    // Written one by one with a value of its own, the fields give answers the reader reads back
    // as the same case: each field has its own place, in the dialogue's order.
    FluidCase written;
    // Set first and to the most allowed, so that the reader asks for all the stages and each field
    // written below is read back.
    written.stageCount = kMaxStages;
    // The values run 0.5, 1.5, 2.5 and so on. No two are equal, so swapped fields show, and each
    // is exact both in binary and in the six decimals of to_string, so the comparison below needs
    // no tolerance.
    double value = 0.5;
    for (const CaseField& field : caseFields()) {
        // The stage count keeps its maximum: a fraction such as 0.5 is not a value it can take.
        if (field.kind == FigureKind::count) {
            continue;
        }
        field.write(written, value);
        value += 1.0;
    }
    std::string answers;
    for (const CaseField& field : caseFields()) {
        const double held = field.read(written);
        // The count goes out as "10", since an answer with a decimal point is not read as a whole
        // number.
        answers += (field.kind == FigureKind::count ? std::to_string(static_cast<int>(held))
                                                    : std::to_string(held))
                   + "\n";
    }
    const FluidCase read = readCase(answers);
    value = 0.5;
    for (const CaseField& field : caseFields()) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.read(read), field.kind == FigureKind::count ? kMaxStages : value);
        // The expected value stands still at the count, just as it did when the fields were
        // written. Otherwise every field after it would be compared with its neighbour's value.
        value += field.kind == FigureKind::count ? 0.0 : 1.0;
    }
}

TEST(Schema, AFieldIsHeldByTheCasesWithItsStageAndAStageCountIsWhole) {
    FluidCase twoStages;
    twoStages.stageCount = 2;
    EXPECT_TRUE(findCaseField("stage_2_temperature")->heldBy(twoStages));
    EXPECT_FALSE(findCaseField("stage_3_pressure")->heldBy(twoStages));
    EXPECT_TRUE(findCaseField("standard_pressure")->heldBy(twoStages));

    const CaseField& count = *findCaseField("stage_count");
    FluidCase fluidCase;
    count.write(fluidCase, 3.0);
    EXPECT_EQ(fluidCase.stageCount, 3);
    // A fraction, a value that is no number, and two whole values beyond the range of a 32-bit
    // int.
    for (const double bad : {2.5, std::nan(""), 1e10, -1e10}) {
        EXPECT_THROW(count.write(fluidCase, bad), std::invalid_argument) << bad;
    }
    // A refused write leaves the count it found.
    EXPECT_EQ(fluidCase.stageCount, 3);
}

TEST(Schema, EveryQuantityOfARowHasAUnitTextInEveryUnitSystem) {
    // Gathered from the three tables, so a quantity first used by a new row is checked without a
    // change here.
    std::set<Quantity> quantities;
    for (const CaseField& field : caseFields()) {
        quantities.insert(field.quantity);
    }
    for (const CaseFigure& figure : caseFigures()) {
        quantities.insert(figure.quantity);
    }
    for (const StageFigure& figure : stageFigures()) {
        quantities.insert(figure.quantity);
    }
    for (const UnitSystem& units : unitSystems()) {
        for (const Quantity quantity : quantities) {
            SCOPED_TRACE(std::string(units.name) + " "
                         + std::to_string(static_cast<int>(quantity)));
            // Both sides are truth values: the text must be empty for a count and for no quantity,
            // and must not be empty otherwise. A missing unit and a needless one both fail.
            EXPECT_EQ(units.unit(quantity).empty(),
                      quantity == Quantity::count || quantity == Quantity::none);
        }
    }
    EXPECT_EQ(findUnitSystem("metric")->unit(Quantity::pressure), "bara");
    EXPECT_EQ(fieldUnits().unit(Quantity::oilGravity), "deg API");
}

TEST(Schema, OneFormatterWritesEveryFrontEndsValues) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        FigureKind kind;
        ValueFormat format;
        std::string text;
    };
    // In a field of 7 with 4 decimals, .9388 takes five characters and gets two blanks. 123456
    // would need eleven, so it becomes seven asterisks or, widened, a blank and its six digits. A
    // value that is not a number has its own form in each format: nothing, null, None or a dash.
    const std::vector<Case> cases = {
        {0.9387590289115906, FigureKind::real, kCsvFormat, "0.938759"},
        {none, FigureKind::real, kCsvFormat, ""},
        {none, FigureKind::real, kJsonFormat, "null"},
        {none, FigureKind::real, kPythonFormat, "None"},
        {1.0, FigureKind::flag, kPythonFormat, "True"},
        {0.0, FigureKind::flag, kJsonFormat, "false"},
        {12.0, FigureKind::count, kCsvFormat, "12"},
        // The report's editing: no zero before the point, asterisks where it does not fit ...
        {0.9387590289115906, FigureKind::real, tableFormat(7, 4), "  .9388"},
        {123456.0, FigureKind::real, tableFormat(7, 4), "*******"},
        // ... or, widened, the value's shortest text after a blank.
        {123456.0, FigureKind::real, tableFormat(7, 4, true), " 123456"},
        {1.5, FigureKind::real, tableFormat(7, 4, true), " 1.5000"},
        {none, FigureKind::real, tableFormat(5, 1), "    -"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatValue(c.value, c.kind, c.format), c.text) << c.value;
    }
}

TEST(Schema, AFigureIsReadByItsNameAsByItsRow) {
    const FluidCase fluidCase = readCaseFile(SEPFLASH_EXAMPLES_DIR "/worked.case");
    const Evaluation plain = evaluate(fluidCase);
    Wanted wanted;
    // Figures beyond the plain results are worked out on request. `plain`, evaluated without these
    // two, is the control that shows them missing.
    wanted.ask("stage_figures").ask("tvp");
    const Evaluation asked = evaluate(fluidCase, wanted);

    EXPECT_EQ(asked.figure("gas_oil_ratio"), asked.result.gasOilRatio);
    EXPECT_EQ(asked.figure("true_vapor_pressure"),
              findCaseFigure("true_vapor_pressure")->read(asked));
    EXPECT_FALSE(std::isnan(asked.figure("true_vapor_pressure")));
    // A known figure that was not asked for reads as not a number and does not throw.
    EXPECT_TRUE(std::isnan(plain.figure("true_vapor_pressure")));
    // The name counts stages from 1 and EvaluatedStage from 0, so stage_2 is index 1.
    EXPECT_EQ(asked.figure("stage_2_liquid_density"),
              findStageFigure("liquid_density")->read(EvaluatedStage{&asked, 1}));
    EXPECT_FALSE(std::isnan(asked.figure("stage_2_liquid_density")));
    EXPECT_TRUE(std::isnan(plain.figure("stage_2_liquid_density")));
    // A stage the case does not have is a figure it does not hold; a name of no figure is none.
    EXPECT_TRUE(std::isnan(asked.figure("stage_9_liquid_density")));
    // Stages 1 to 10 can be named, so stage 9 of this two-stage case is merely not held, while 0
    // and 11 are no names at all. A leading zero, a missing number or a missing figure is refused
    // as well, and so is "methane", which is a field of the case and not a figure.
    for (const char* bad : {"gas_oil", "stage_0_pressure", "stage_11_pressure", "stage_02_pressure",
                            "stage__pressure", "stage_2_", "methane"}) {
        EXPECT_THROW(static_cast<void>(asked.figure(bad)), std::invalid_argument) << bad;
    }
    EXPECT_THROW(wanted.ask("bogus"), std::invalid_argument);
    // The refused request has not disturbed the two made before it.
    EXPECT_TRUE(wanted.asked("stage_figures") && wanted.asked("tvp") && !wanted.asked("pb"));
}

}  // namespace
}  // namespace sepflash
