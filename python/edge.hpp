#pragma once

// The Python module's edge as the library's schema gives it: Case's properties (the case's fields
// grouped by their Python name), Result's and Stage's figure attributes and compositions, the
// keywords that ask for figures, and the docstrings of each, worked out once from the rows. The
// module defines its classes from these, and the stub generator writes the stub from the very
// same, so the two cannot disagree and neither lists a field.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash::edge {

// A property of Case: the rows of the case's fields that share a Python name, in the order of
// their index (feed_composition's twelve, stage_pressure's ten), or one row alone.
struct CaseProperty {
    std::string name;
    std::vector<const CaseField*> rows;
    std::string doc;

    // A tuple of the rows' values rather than one value.
    bool isList() const { return rows.front()->index >= 0; }
    // One value per stage, of which a case holds those of its stages.
    bool perStage() const { return rows.front()->stage > 0; }
    FigureKind kind() const { return rows.front()->kind; }
    // How many of the rows a case of that many stages holds.
    std::size_t heldBy(const FluidCase& fluidCase) const;
};

// Every property in the order of the first of its rows among the case's fields.
const std::vector<CaseProperty>& caseProperties();
// The property of the count that the stage properties follow: stage_count.
const CaseProperty& stageCountProperty();
// Case()'s docstring: its keywords are the properties.
std::string caseInitDoc();

// An attribute of Result or of Stage holding a figure: as the method gives it (units nullptr),
// or converted into a unit system, named with the system's suffix.
template <class Source>
struct FigureAttribute {
    std::string name;
    const Figure<Source>* figure = nullptr;
    const UnitSystem* units = nullptr;
    std::string doc;

    // None rather than NaN where the figure has no value: a figure that is asked for, or a
    // converted one that may be absent.
    bool noneWhenNaN() const { return units == nullptr ? figure->ask >= 0 : figure->mayBeAbsent; }
};

// Every figure, then each again in every unit system that converts its quantity.
const std::vector<FigureAttribute<Evaluation>>& resultFigures();
const std::vector<FigureAttribute<EvaluatedStage>>& stageFigureAttributes();

// A composition's attribute: the row's description and what the tuple holds.
std::string compositionDoc(std::string_view description);

// The words that ask for figures beyond the five answers (run's keywords), in the order of
// their asks, and which of them ask for figures of the result rather than of its stages (the
// studies' keywords, whose points are results).
struct FigureKeyword {
    std::string word;
    bool ofResult = false;
    std::string doc;  // which figures it asks for
};
const std::vector<FigureKeyword>& figureKeywords();
// What each keyword works out: "stage_figures=True works out each stage's ...; tvp=True the
// result's ...".
std::string keywordsSentence();

// Warning's docstring, with every code and its meaning, and its properties' (all str).
std::string warningDoc();
struct WarningProperty {
    std::string_view name;
    std::string Warning::*member = nullptr;
    std::string_view doc;
};
std::span<const WarningProperty> warningProperties();

// The text a docstring of this description has, lines broken before width.
std::string wrapped(std::string_view text, std::size_t width = 76);

}  // namespace sepflash::edge
