#pragma once

// One case of a batch: read from its file and run through the train, its rows those of
// toolkit/case_rows.hpp. Pure but for reading the case file: many threads run cases at once.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "toolkit/case_rows.hpp"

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
struct BatchColumns : RowColumns {
    explicit BatchColumns(const BatchExtras& extras = {})
        : RowColumns(extras.wanted(), extras.units), extras(extras) {}

    BatchExtras extras;
};

// A case of the batch: its rows, and what the batch itself needs of it.
struct BatchCase : CaseRow {
    std::string report;  // the "Results" bytes, when asked for and ok
    // Why the batch must stop: the case, once open, was found to be one of its outputs.
    std::string refusal;
};

// Reads and runs the case at path; never throws for the case's own faults.
BatchCase runBatchCase(const std::string& path, bool withReport, const BatchExtras& extras = {});

}  // namespace sepflash
