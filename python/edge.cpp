// The module's edge from the schema's rows; see edge.hpp.

#include "edge.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace sepflash::edge {

namespace {

// "a, b and c"
std::string listed(const std::vector<std::string>& items, std::string_view last = " and ") {
    std::string text;
    // The last separator goes only before the final item, so one item stands alone, two give "a
    // and b", and an empty list gives an empty string.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? std::string(last) : std::string(", ");
        }
        text += items[i];
    }
    return text;
}

// Expects rows that are not empty and already sorted by index: the first and last rows supply the
// description and the "stage 1 first" name range. count may be null, and the text then falls back
// to "the stage count".
std::string listDoc(const CaseProperty& property, const CaseProperty* count) {
    const std::vector<const CaseField*>& rows = property.rows;
    const std::string size = std::to_string(rows.size());
    std::string doc(rows.front()->description);
    if (property.perStage()) {
        doc += " A tuple of " + size + " floats, stage 1 first (" + std::string(rows.front()->name)
               + " to " + std::string(rows.back()->name) + "), the slots past "
               + (count != nullptr ? count->name : std::string("the stage count"))
               + " unused. Set with one value per stage, the rest keeping theirs, or with " + size
               + ".";
        return doc;
    }
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const CaseField* row : rows) {
        names.push_back(std::string(row->name));
    }
    doc += " A tuple of " + size + " floats: " + listed(names) + "; set with " + size + " values.";
    return doc;
}

// Builds the properties in passes whose order matters: group the rows by Python name, sort each
// group, find the count property, then write the docs, which read all of these. The rows are kept
// as pointers into the table behind caseFields(), so that table must outlive the properties.
std::vector<CaseProperty> groupFields() {
    std::vector<CaseProperty> properties;
    for (const CaseField& field : caseFields()) {
        const auto same =
            std::find_if(properties.begin(), properties.end(),
                         [&](const CaseProperty& p) { return p.name == field.python; });
        if (same != properties.end()) {
            same->rows.push_back(&field);
        } else {
            properties.push_back({std::string(field.python), {&field}, {}});
        }
    }
    // Sorting comes before any use of isList(), perStage() or kind(), since each of them reads the
    // front row. Only the rows within a property move; the properties stay in the order their
    // names first appeared.
    for (CaseProperty& property : properties) {
        std::stable_sort(
            property.rows.begin(), property.rows.end(),
            [](const CaseField* a, const CaseField* b) { return a->index < b->index; });
    }
    // Points into properties, so it is taken only after the last push_back; a growing vector would
    // move its elements and leave the pointer dangling.
    const CaseProperty* count = nullptr;
    for (const CaseProperty& property : properties) {
        if (property.kind() == FigureKind::count) {
            count = &property;
        }
    }
    for (CaseProperty& property : properties) {
        if (property.isList()) {
            property.doc = listDoc(property, count);
        } else if (property.kind() == FigureKind::count) {
            property.doc = std::string(property.rows.front()->description)
                           + " A whole number, 0 to " + std::to_string(kMaxStages) + ".";
        } else {
            property.doc = std::string(property.rows.front()->description);
        }
    }
    return properties;
}

// Gives the plain figures first, then one block per unit system holding the figures it converts.
// Each attribute points at its figure and unit system rather than copying them, so both tables
// must outlive the result.
template <class Source>
std::vector<FigureAttribute<Source>> attributesOf(std::span<const Figure<Source>> figures) {
    std::vector<FigureAttribute<Source>> attributes;
    for (const Figure<Source>& figure : figures) {
        std::string doc(figure.description);
        // A negative ask marks a figure that no keyword asks for; addKeywords() skips those by the
        // same test.
        if (figure.ask >= 0) {
            doc += " None unless asked for with " + std::string(figure.option) + "=True.";
        }
        attributes.push_back({std::string(figure.name), &figure, nullptr, std::move(doc)});
    }
    for (const UnitSystem& units : unitSystems()) {
        for (const Figure<Source>& figure : figures) {
            if (!units.converts(figure.quantity)) {
                continue;
            }
            // The doc starts empty because its ending depends on noneWhenNaN(), which needs figure
            // and units set first. With units set, that answer comes from the figure's mayBeAbsent
            // and not from its ask.
            FigureAttribute<Source> attribute{
                std::string(figure.name).append(units.of(figure.quantity).suffix),
                &figure,
                &units,
                {}};
            attribute.doc = std::string(figure.name) + " in " + std::string(units.name) + " units ["
                            + std::string(units.unit(figure.quantity))
                            + "]: the library's conversion in double, rounded to the nearest "
                              "single";
            attribute.doc +=
                attribute.noneWhenNaN() ? "; None where the figure is NaN or None." : ".";
            attributes.push_back(std::move(attribute));
        }
    }
    return attributes;
}

// keywords and asks run in parallel: asks[i] is the ask of keywords[i], so the two must grow
// together and be passed on together between calls. Figures that share an ask join one keyword,
// which takes its word and ofResult from the first figure seen.
template <class Source>
void addKeywords(std::vector<FigureKeyword>& keywords, std::span<const Figure<Source>> figures,
                 bool ofResult, std::vector<int>& asks) {
    for (const Figure<Source>& figure : figures) {
        if (figure.ask < 0) {
            continue;
        }
        const auto known = std::find(asks.begin(), asks.end(), figure.ask);
        // Worked out before the push_back below, which may invalidate known. With asks {3, 1} and
        // a figure whose ask is 1, at is 1.
        std::size_t at = static_cast<std::size_t>(known - asks.begin());
        if (known == asks.end()) {
            asks.push_back(figure.ask);
            keywords.push_back({std::string(figure.option), ofResult, {}});
            at = keywords.size() - 1;
        }
        // Bound only after any push_back to keywords, which could move the strings.
        std::string& doc = keywords[at].doc;
        doc += doc.empty() ? "" : ", ";
        doc += std::string(figure.name);
    }
}

// Stage figures are gathered before case figures, so an ask found in both tables would count as
// the stages'.
std::vector<FigureKeyword> collectKeywords() {
    std::vector<FigureKeyword> keywords;
    std::vector<int> asks;
    addKeywords(keywords, stageFigures(), false, asks);
    addKeywords(keywords, caseFigures(), true, asks);
    // In the order of their asks, which is the order of Wanted's bits.
    std::vector<std::size_t> order(keywords.size());
    // Sorts positions instead of the keywords, because the sort key lives in the separate asks
    // vector: asks {4, 0, 2} give the order {1, 2, 0}.
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return asks[a] < asks[b]; });
    std::vector<FigureKeyword> sorted;
    for (const std::size_t i : order) {
        FigureKeyword keyword = keywords[i];
        // Turns "a, b, c" into "a, b and c"; a lone name has no comma and stays as it is. This
        // relies on figure names that hold no ", " themselves.
        if (const std::size_t last = keyword.doc.rfind(", "); last != std::string::npos) {
            keyword.doc.replace(last, 2, " and ");
        }
        keyword.doc = (keyword.ofResult ? "the result's " : "each stage's ") + keyword.doc;
        sorted.push_back(std::move(keyword));
    }
    return sorted;
}

}  // namespace

std::size_t CaseProperty::heldBy(const FluidCase& fluidCase) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [&](const CaseField* row) { return row->heldBy(fluidCase); }));
}

// Built on the first call and kept for the life of the program, so references and addresses of its
// elements stay valid; stageCountProperty() and caseInitDoc() depend on that.
const std::vector<CaseProperty>& caseProperties() {
    static const std::vector<CaseProperty> properties = groupFields();
    return properties;
}

const CaseProperty& stageCountProperty() {
    // The result of the search is dereferenced directly, so the schema must have a count field
    // that is a property of its own and not part of a list.
    static const CaseProperty& count = *std::find_if(
        caseProperties().begin(), caseProperties().end(),
        [](const CaseProperty& p) { return !p.isList() && p.kind() == FigureKind::count; });
    return count;
}

std::string caseInitDoc() {
    std::string doc =
        "A case with the properties given by keyword, the others 0, set in the order of the "
        "properties as setting each would set it:";
    for (const CaseProperty& property : caseProperties()) {
        // The first property is recognised by its address, which works because each call returns
        // the same vector.
        doc += (&property == &caseProperties().front() ? " " : ", ") + property.name;
    }
    return wrapped(doc + ". No keyword: an all-zero case, no stages, every value 0.");
}

const std::vector<FigureAttribute<Evaluation>>& resultFigures() {
    static const std::vector<FigureAttribute<Evaluation>> attributes = attributesOf(caseFigures());
    return attributes;
}

const std::vector<FigureAttribute<EvaluatedStage>>& stageFigureAttributes() {
    static const std::vector<FigureAttribute<EvaluatedStage>> attributes =
        attributesOf(stageFigures());
    return attributes;
}

std::string compositionDoc(std::string_view description) {
    return std::string(description) + " A tuple of " + std::to_string(kComponentCount)
           + " floats, in the order of component_names.";
}

const std::vector<FigureKeyword>& figureKeywords() {
    static const std::vector<FigureKeyword> keywords = collectKeywords();
    return keywords;
}

std::string keywordsSentence() {
    std::string text;
    for (const FigureKeyword& keyword : figureKeywords()) {
        text += text.empty() ? "" : "; ";
        // text is still empty here only for the first keyword, as the line above adds "; " for the
        // later ones. So "works out" is said once: "a=True works out ...; b=True ...".
        text += keyword.word + "=True" + (text.empty() ? " works out " : " ") + keyword.doc;
    }
    return text + ".";
}

std::string warningDoc() {
    std::string doc =
        "A warning: what a run computes without complaint but a person should look at before "
        "trusting the figures. code is stable from one release to the next, subject names what "
        "it is about in the schema's names (a case field, a figure, \"stage_2\", \"line_5\", "
        "\"composition\"), and text is the line the programs print after \"sepflash: warning: "
        "\"; str() gives the text. Read-only; equal when all three are, hashable, and pickles "
        "by value.\n\nThe codes (warning_codes() gives them as a dict):\n";
    // The two leading spaces make each code an indented line, which wrapped() would carry on at
    // four spaces.
    for (const WarningCode& code : kWarningCodes) {
        doc += "\n  " + std::string(code.code) + ": " + std::string(code.meaning) + ".";
    }
    return doc;
}

std::span<const WarningProperty> warningProperties() {
    // Static storage keeps the returned span valid after the call. Each row pairs a name with a
    // pointer to member, so a caller can read the string from a Warning without naming the field.
    static constexpr std::array<WarningProperty, 3> kProperties = {{
        {"code", &Warning::code,
         "What the warning is of, a word of warning_codes(): \"percent-composition\", "
         "\"stage-pressure-order\", ..."},
        {"subject", &Warning::subject,
         "What it is about, in the schema's names: a case field (\"methane\", "
         "\"stage_2_pressure\"), a figure, a stage (\"stage_2\"), an answer line (\"line_5\") "
         "or the composition; empty in a pickle made before warnings had one."},
        {"text", &Warning::text,
         "The line the programs print after \"sepflash: warning: \". Bytes of the answers that "
         "are not UTF-8 show as U+FFFD."},
    }};
    return kProperties;
}

// Fills each input line greedily and keeps the newlines already there, so blank lines survive and
// separate lines are not joined. Width counts bytes, not characters. Empty text gives an empty
// string.
std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        // A line that starts indented (an item of a list) goes on indented further.
        const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
        // A line with a lead of 2 continues at 4 spaces; one without a lead continues at the
        // margin.
        const std::string continued(lead > 0 ? lead + 2 : 0, ' ');
        std::size_t column = lead;
        out.append(lead, ' ');
        bool first = true;
        for (std::size_t at = lead; at < line.size();) {
            const std::size_t space = std::min(line.find(' ', at), line.size());
            const std::string_view word = line.substr(at, space - at);
            // The 1 is the space before the word. At width 76 and column 70, a word of 5 ends
            // exactly at 76 and stays, while one of 6 moves down. The first word never breaks,
            // which avoids an empty line above it, and a word longer than the width is left whole.
            if (!first && column + 1 + word.size() > width) {
                out += "\n" + continued;
                column = continued.size();
            } else if (!first) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
            first = false;
            // Steps over one space only, so a second space in a row yields an empty word and the
            // double spacing is kept within a line.
            at = space + 1;
        }
        // Leaving here keeps a newline from being added after the last line. Text that itself ends
        // in a newline gets one more pass over an empty line and keeps its own.
        if (end == text.size()) {
            break;
        }
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace sepflash::edge
