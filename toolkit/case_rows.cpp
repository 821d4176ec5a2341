/*
 * Turns evaluated cases into CSV rows, stage rows and JSON lines. An evaluation is first flattened
 * into a CaseRow, its fatal error, if there is one, becoming plain code, message, line and text;
 * the append functions then add that row to the end of the caller's string and clear nothing.
 * Headers and rows walk the same column lists in the same order, so they line up only when both
 * are given the same RowColumns. A failed case passes a null source for its figures, which keeps
 * its columns in place without reading results that mean nothing.
 */
#include "toolkit/case_rows.hpp"

#include <utility>

#include "toolkit/figure_text.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

// Every member starts with its own comma, so the object must already hold one when this is called.
// A null source still writes each key, with null, so a failed case has the same keys as a good
// one. Names go out unescaped and must hold no quote or backslash.
template <class Row, class Source>
void appendJsonColumns(std::string& out, const std::vector<FigureColumn<Row>>& columns,
                       const Source* source) {
    for (const FigureColumn<Row>& column : columns) {
        out += ",\"";
        out += column.name;
        out += "\":";
        if (source != nullptr) {
            appendFigureValue(out, column.figure->kind, columnValue(column, *source), true);
        } else {
            out += "null";
        }
    }
}

// One warning a line: no warning holds a line end, since each quotes at most one line of the
// input, while "; " is in some warnings' own words.
std::string joinedWarnings(const std::vector<Warning>& warnings, std::string Warning::*part) {
    // The pointer to member picks the text or the code. Both calls walk the warnings in the same
    // order, so the second line of warning_codes belongs to the second line of warnings.
    std::string text;
    for (const Warning& warning : warnings) {
        if (!text.empty()) {
            text += '\n';
        }
        text += warning.*part;
    }
    return text;
}

void appendJsonList(std::string& out, const std::vector<Warning>& warnings,
                    std::string Warning::*part) {
    out += '[';
    // The comma depends on the index, not on what was written, so an empty text still counts as an
    // item; no warnings at all give [].
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        appendJsonText(out, warnings[i].*part);
    }
    out += ']';
}

}  // namespace

RowColumns::RowColumns(const Wanted& wanted, const UnitSystem* units)
    : caseColumns(caseFigureColumns(wanted, units)),
      stageColumns(stageFigureColumns(wanted, units)) {}

CaseRow caseRowOf(std::string path, Evaluation evaluation) {
    CaseRow c;
    c.path = std::move(path);
    c.evaluation = std::move(evaluation);
    // Read from the row's own copy: the parameter has been moved from by now.
    if (const std::optional<FatalError>& error = c.evaluation.error) {
        c.code = std::to_string(error->code());
        c.message = error->messageText();
        c.errorLine = error->answerLine();
        c.errorText = error->answerText();
    } else {
        c.ok = true;
    }
    return c;
}

std::string csvHeader(const RowColumns& columns) {
    std::string header = "case,status,code,message";
    appendColumnNames(header, columns.caseColumns.defaults);
    header += ",warnings,error_line,error_text";
    appendColumnNames(header, columns.caseColumns.extras);
    appendColumnNames(header, columns.caseColumns.converted);
    // Last, so that every column before it stands where 1.4 wrote it.
    header += ",warning_codes";
    return header;
}

std::string stagesHeader(const RowColumns& columns) {
    std::string header = "case,stage";
    appendColumnNames(header, columns.stageColumns.defaults);
    appendColumnNames(header, columns.stageColumns.extras);
    appendColumnNames(header, columns.stageColumns.converted);
    return header;
}

// Writes the cells in the order of csvHeader; a column added to one must be added to the other at
// the same place. A failed case still gets its full row, with its warnings.
void appendCsvRow(std::string& out, const CaseRow& c, const RowColumns& columns) {
    const Evaluation* figures = c.ok ? &c.evaluation : nullptr;
    out += csvText(c.path);
    // The literal carries the commas on both sides of the status, so the code follows directly.
    out += c.ok ? ",ok," : ",error,";
    out += c.code;
    out += ',';
    out += csvText(validUtf8Text(c.message));
    appendCsvFigures(out, columns.caseColumns.defaults, figures);
    out += ',';
    out += csvText(validUtf8Text(joinedWarnings(c.evaluation.warnings, &Warning::text)));
    out += ',';
    // Answer lines count from 1, so 0 means no line to tell. Both branches write exactly one comma
    // between the two cells: "7," and then the text, or a lone "," for two empty cells.
    if (c.errorLine > 0) {
        out += std::to_string(c.errorLine);
        out += ',';
        out += csvText(validUtf8Text(c.errorText));
    } else {
        out += ',';
    }
    appendCsvFigures(out, columns.caseColumns.extras, figures);
    appendCsvFigures(out, columns.caseColumns.converted, figures);
    out += ',';
    out += csvText(joinedWarnings(c.evaluation.warnings, &Warning::code));
    out += kRecordEnd;
}

// A failed case adds no stage rows, though it has a row in the main CSV. The path is quoted once,
// since it opens the row of every stage.
void appendStageRows(std::string& out, const CaseRow& c, const RowColumns& columns) {
    if (!c.ok) {
        return;
    }
    const std::string name = csvText(c.path);
    const std::vector<StageResult>& stages = c.evaluation.result.stages;
    for (std::size_t s = 0; s < stages.size(); ++s) {
        out += name;
        out += ',';
        // Stages are numbered from 1 for the reader: index 0 is stage 1.
        out += std::to_string(s + 1);
        // Holds a pointer into c and an index, not a copy of the figures.
        const EvaluatedStage stage{&c.evaluation, s};
        appendCsvFigures(out, columns.stageColumns.defaults, &stage);
        appendCsvFigures(out, columns.stageColumns.extras, &stage);
        appendCsvFigures(out, columns.stageColumns.converted, &stage);
        out += kRecordEnd;
    }
}

void appendJsonLine(std::string& out, const CaseRow& c, const RowColumns& columns) {
    const Evaluation* figures = c.ok ? &c.evaluation : nullptr;
    out += "{\"case\":";
    appendJsonText(out, c.path);
    out += c.ok ? ",\"status\":\"ok\",\"code\":" : ",\"status\":\"error\",\"code\":";
    // Written bare, as a JSON number, so a code must be digits, as caseRowOf makes it, or empty,
    // which gives null.
    out += c.code.empty() ? "null" : c.code;
    out += ",\"message\":";
    if (c.ok) {
        out += "null";
    } else {
        appendJsonText(out, c.message);
    }
    appendJsonColumns(out, columns.caseColumns.defaults, figures);
    out += ",\"warnings\":";
    appendJsonList(out, c.evaluation.warnings, &Warning::text);
    // The codes can stand beside the texts here, since JSON is read by key; the CSV has to keep
    // them last.
    out += ",\"warning_codes\":";
    appendJsonList(out, c.evaluation.warnings, &Warning::code);
    if (c.errorLine > 0) {
        out += ",\"error_line\":";
        out += std::to_string(c.errorLine);
        out += ",\"error_text\":";
        appendJsonText(out, c.errorText);
    } else {
        out += ",\"error_line\":null,\"error_text\":null";
    }
    appendJsonColumns(out, columns.caseColumns.extras, figures);
    appendJsonColumns(out, columns.caseColumns.converted, figures);
    out += ",\"stages\":[";
    // A failed case keeps the stages key with an empty list, so a reader can loop over it without
    // checking the status.
    if (c.ok) {
        const std::vector<StageResult>& stages = c.evaluation.result.stages;
        for (std::size_t s = 0; s < stages.size(); ++s) {
            out += s > 0 ? ",{\"stage\":" : "{\"stage\":";
            out += std::to_string(s + 1);
            const EvaluatedStage stage{&c.evaluation, s};
            appendJsonColumns(out, columns.stageColumns.defaults, &stage);
            appendJsonColumns(out, columns.stageColumns.extras, &stage);
            appendJsonColumns(out, columns.stageColumns.converted, &stage);
            out += '}';
        }
    }
    out += "]}\n";
}

}  // namespace sepflash
