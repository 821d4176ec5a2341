#pragma once

// A figure of the library's table as the front ends' rows write it.

#include <string>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// A figure as CSV or JSON write it: the shortest decimal that reads back as the figure's single,
// a whole number or true/false; a figure that is not a number is left empty, or null in JSON.
inline void appendFigureValue(std::string& out, FigureKind kind, double value, bool json) {
    appendValue(out, value, kind, json ? kJsonFormat : kCsvFormat);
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
