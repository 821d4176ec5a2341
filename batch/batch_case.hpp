#pragma once

// One case of a batch: read from its file, run through the train, and its rows as the batch's
// outputs write them. Pure but for reading the case file: many threads run cases at once.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

class FileClaims;

// Figures beyond the five answers, each worked out only when its output is asked for.
struct BatchExtras {
    // The stage figures, where stages are written, and those of the options (--tvp, --pb, ...).
    Wanted figures;
    // --units: columns converted into that system beside the field ones; nullptr for field,
    // which converts nothing.
    const UnitSystem* units = nullptr;
    // The outputs each case is compared with once it is open, where the cases were not compared
    // with them as they were gathered; nullptr for none.
    const FileClaims* outputs = nullptr;

    const Wanted& wanted() const { return figures; }
};

// The figure columns of the batch's outputs, worked out once for a run.
struct BatchColumns {
    explicit BatchColumns(const BatchExtras& extras = {});

    BatchExtras extras;
    FigureColumns<CaseFigure> caseColumns;
    FigureColumns<StageFigure> stageColumns;
};

struct BatchCase {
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
    std::string report;  // the "Results" bytes, when asked for and ok
    // Why the batch must stop: the case, once open, was found to be one of its outputs.
    std::string refusal;
};

// Reads and runs the case at path; never throws for the case's own faults.
BatchCase runBatchCase(const std::string& path, bool withReport, const BatchExtras& extras = {});

// The headers of the main CSV and of the stages CSV, without their CR LF. The columns are the
// figure table's: the default ones, then those asked for and the converted ones after every
// default column, so that the default columns keep their places.
std::string csvHeader(const BatchColumns& columns = BatchColumns());
std::string stagesHeader(const BatchColumns& columns = BatchColumns());

// The case's row of the main CSV, and its rows of the stages CSV, each with its CR LF; numbers
// in the shortest decimal that reads back as the same single (a metric figure: the single
// nearest its conversion in double), a figure that is not a number left empty. The warnings
// cell holds one warning a line.
void appendCsvRow(std::string& out, const BatchCase& c,
                  const BatchColumns& columns = BatchColumns());
void appendStageRows(std::string& out, const BatchCase& c,
                     const BatchColumns& columns = BatchColumns());
// The case as one line of JSON, with the CSV's names as keys, the warnings as a list and the
// stages as a list of objects with the stages CSV's names; a figure that is not a number is
// null.
void appendJsonLine(std::string& out, const BatchCase& c,
                    const BatchColumns& columns = BatchColumns());

}  // namespace sepflash
