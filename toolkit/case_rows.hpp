#pragma once

// Cases as rows: the batch tool's CSV, stages CSV and JSON Lines, one row per case, which the
// page downloads too, so that a case's row is the same bytes wherever it is written. The
// columns are the figure table's: the default ones, then those asked for and the converted ones
// after every default column, so that the default columns keep their places.

#include <cstdint>
#include <string>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// The figure columns of the rows, worked out once for a run: the figures wanted asks for, and
// with units (not field) each again converted into that system.
struct RowColumns {
    explicit RowColumns(const Wanted& wanted = {}, const UnitSystem* units = nullptr);

    FigureColumns<CaseFigure> caseColumns;
    FigureColumns<StageFigure> stageColumns;
};

// One case as its rows tell it.
struct CaseRow {
    std::string path;  // as given
    bool ok = false;
    // For a case that ended in a fatal error: its code and message (the message without the
    // blank that ends an arithmetic fault's). A file that cannot be read has no code and the
    // system's reason as its message.
    std::string code;
    std::string message;
    // For an answer that cannot be read or used: its line in the case file and its text.
    std::int32_t errorLine = 0;
    std::string errorText;
    // The train, its figures and its warnings (the reader's, the case's, the result's, the
    // figures'); the figures are meaningful when ok.
    Evaluation evaluation;
};

// The row of a case named path whose answers gave this evaluation: ok, or its error's code,
// message, line and text.
CaseRow caseRowOf(std::string path, Evaluation evaluation);

// The headers of the main CSV and of the stages CSV, without their CR LF.
std::string csvHeader(const RowColumns& columns = RowColumns());
std::string stagesHeader(const RowColumns& columns = RowColumns());

// The case's row of the main CSV, and its rows of the stages CSV, each with its CR LF; numbers
// in the shortest decimal that reads back as the same single (a metric figure: the single
// nearest its conversion in double), a figure that is not a number left empty. The warnings
// cell holds one warning a line.
void appendCsvRow(std::string& out, const CaseRow& c, const RowColumns& columns = RowColumns());
void appendStageRows(std::string& out, const CaseRow& c, const RowColumns& columns = RowColumns());
// The case as one line of JSON, with the CSV's names as keys, the warnings as a list and the
// stages as a list of objects with the stages CSV's names; a figure that is not a number is
// null.
void appendJsonLine(std::string& out, const CaseRow& c, const RowColumns& columns = RowColumns());

}  // namespace sepflash
