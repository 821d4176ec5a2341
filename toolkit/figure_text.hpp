#pragma once

// A figure of the library's table as the front ends' rows write it.

#include <cmath>
#include <cstdint>
#include <string>

#include <sepflash/sepflash.hpp>

#include "report/data_text.hpp"

namespace sepflash {

// The shortest decimal that reads back as the figure's single (a converted figure: the single
// nearest its conversion in double, so that a spreadsheet or pandas reads the digits back
// exactly), a whole number or true/false; a figure that is not a number is left empty, or null
// in JSON.
inline void appendFigureValue(std::string& out, FigureKind kind, double value, bool json) {
    const auto single = static_cast<float>(value);
    if (kind == FigureKind::flag) {
        out += value != 0 ? "true" : "false";
    } else if (!std::isfinite(value) || !std::isfinite(single)) {
        out += json ? "null" : "";
    } else if (kind == FigureKind::count) {
        out += std::to_string(static_cast<std::int64_t>(value));
    } else {
        appendShortest(out, single);
    }
}

// The names of columns, each after a ",".
template <class Row>
void appendColumnNames(std::string& header, const std::vector<FigureColumn<Row>>& columns) {
    for (const FigureColumn<Row>& column : columns) {
        header += ',';
        header += column.name;
    }
}

// The columns' values of one row, each after a ","; without a source (a case or a point that
// met a fault), empty.
template <class Row, class Source>
void appendCsvFigures(std::string& out, const std::vector<FigureColumn<Row>>& columns,
                      const Source* source) {
    for (const FigureColumn<Row>& column : columns) {
        out += ',';
        if (source != nullptr) {
            appendFigureValue(out, column.figure->kind, columnValue(column, *source), false);
        }
    }
}

}  // namespace sepflash
