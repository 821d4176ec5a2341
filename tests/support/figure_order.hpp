#pragma once

// Every writer names its figure columns after the library's table, in its order: the columns of
// a header (or the keys of a JSON object) that are figure columns must come in the order the
// table gives them with every figure asked for and a unit system that converts.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash::testing {

template <class Row>
std::vector<std::string> everyColumn(const FigureColumns<Row>& columns) {
    std::vector<std::string> names;
    for (const auto* group : {&columns.defaults, &columns.extras, &columns.converted}) {
        for (const FigureColumn<Row>& column : *group) {
            names.push_back(column.name);
        }
    }
    return names;
}

// The stage figures and the true vapour pressure: what the writers' tests ask for.
inline Wanted everything() {
    Wanted wanted;
    wanted.ask("stage_figures").ask("tvp");
    return wanted;
}

inline std::vector<std::string> everyCaseColumn() {
    return everyColumn(caseFigureColumns(everything(), findUnitSystem("metric")));
}

inline std::vector<std::string> everyStageColumn() {
    return everyColumn(stageFigureColumns(everything(), findUnitSystem("metric")));
}

inline std::vector<std::string> splitNames(std::string_view header) {
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = header.find(',', start);
        names.emplace_back(header.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return names;
        }
        start = comma + 1;
    }
}

// The names of order among names that are figure columns, which must be a subsequence of order;
// returns the first name out of place, or "" when none is.
inline std::string outOfOrder(const std::vector<std::string>& names,
                              const std::vector<std::string>& order) {
    auto next = order.begin();
    for (const std::string& name : names) {
        if (std::find(order.begin(), order.end(), name) == order.end()) {
            continue;
        }
        next = std::find(next, order.end(), name);
        if (next == order.end()) {
            return name;
        }
        ++next;
    }
    return "";
}

}  // namespace sepflash::testing
