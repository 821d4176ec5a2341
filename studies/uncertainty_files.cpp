// The files of an uncertainty study: its inputs and their distributions, the inputs' rank
// correlations, and a limit on a figure.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "studies/csv_reader.hpp"
#include "studies/fit_figures.hpp"
#include "studies/uncertainty_checks.hpp"

namespace sepflash {

namespace {

using csv::CsvField;
using csv::CsvProblem;
using csv::CsvReader;
using csv::shown;
using csv::trimmed;

// One distribution as the parsers see it. The parameters it uses are the leading ones: a count of
// 2 means a and b are filled and c must be empty.
struct DistributionRow {
    Distribution distribution;
    std::string_view name;
    int parameters;
    std::string_view takes;  // what its values are, for the messages
};

// Rows stand in the order of the Distribution enumerators, because rowOf indexes by the
// enumerator's value. A new enumerator needs its row at the matching place, or names and parameter
// counts shift to the wrong distribution.
constexpr std::array<DistributionRow, 5> kDistributions = {{
    {Distribution::uniform, "uniform", 2, "a low and b high"},
    {Distribution::triangular, "triangular", 3, "a low, b mode and c high"},
    {Distribution::normal, "normal", 2, "a mean and b standard deviation"},
    {Distribution::lognormal, "lognormal", 2, "a median and b standard deviation of the logarithm"},
    {Distribution::relative, "relative", 1, "a relative standard deviation, 0.02 for 2 %"},
}};

// A direct index without a range check: the value must be one of the enumerators that has a row
// above.
const DistributionRow& rowOf(Distribution distribution) {
    return kDistributions[static_cast<std::size_t>(distribution)];
}

// Written out by hand, so a change to the table's names or parameters has to be repeated here.
constexpr std::string_view kDistributionsText =
    "the distributions are uniform (a low, b high), triangular (a low, b mode, c high), normal "
    "(a mean, b standard deviation), lognormal (a median, b standard deviation of the "
    "logarithm) and relative (a relative standard deviation)";

// Where a problem lies and what it is, worded as the fit's tests file words its own.
struct FileProblem {
    std::string error;
    std::int32_t line = 0;
    // Counted from 1; 0 means that the problem belongs to the line as a whole, and the message
    // then names no column.
    std::int32_t column = 0;
};

// Keeps a view of the column names, not a copy, so the array behind it must outlive the writer.
// The two header arrays here are constants with static storage.
class ProblemWriter {
public:
    explicit ProblemWriter(std::span<const std::string_view> columns) : columns_(columns) {}

    FileProblem at(std::int32_t line, std::int32_t column, std::string_view text) const {
        FileProblem problem{concat("line ", std::to_string(line)), line, column};
        if (column > 0) {
            problem.error += concat(", column ", std::to_string(column));
            if (static_cast<std::size_t>(column) <= columns_.size()) {
                problem.error += concat(" (", columns_[static_cast<std::size_t>(column - 1)], ")");
            }
        }
        problem.error += concat(": ", text);
        return problem;
    }

private:
    std::span<const std::string_view> columns_;
};

// Reads every record of a file with a fixed header; each row is handed to row(fields, line),
// which gives a problem or none.
template <class Row>
std::optional<FileProblem> readFixedCsv(std::string_view text,
                                        std::span<const std::string_view> columns,
                                        std::string_view what, Row row) {
    const ProblemWriter problems(columns);
    // A UTF-8 byte order mark would otherwise count as part of the first header name and make it
    // differ from the expected one.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::string header;
    for (const std::string_view column : columns) {
        header += concat(header.empty() ? "" : ",", column);
    }
    CsvReader reader(text);
    std::vector<CsvField> record;
    std::int32_t line = 0;
    std::optional<CsvProblem> problem;
    // A false return covers both the end of the text and a reading error; only the problem tells
    // them apart, so it is looked at first.
    if (!reader.next(record, line, problem)) {
        if (problem) {
            return problems.at(problem->line, problem->column, problem->text);
        }
        return problems.at(1, 0, concat("the file is empty: it needs the header ", header));
    }
    // Runs to the longer of the two lengths, so a missing or surplus column is caught as well as a
    // wrong name. The length tests come before the indexing they guard. A header of only
    // input,distribution,a fails at i = 3 and is reported at column 4 (b).
    for (std::size_t i = 0; i < std::max(record.size(), columns.size()); ++i) {
        if (i >= record.size() || i >= columns.size() || trimmed(record[i].text) != columns[i]) {
            return problems.at(line, static_cast<std::int32_t>(std::min(i, record.size()) + 1),
                               concat("the header is ", header, ", not '",
                                      shown(i < record.size() ? record[i].text : ""), "' here"));
        }
    }
    // Saved because each further read overwrites line, while the message for a file without rows
    // still needs the header's place.
    const std::int32_t headerLine = line;
    bool any = false;
    while (reader.next(record, line, problem)) {
        // A short row is reported at the first absent column, on the line of its last field: 4
        // fields of 5 give column 5. A long row is reported at its first surplus field. Since
        // neither reaches the callback, the callbacks index their fields without checking the
        // count.
        if (record.size() != columns.size()) {
            const bool fewer = record.size() < columns.size();
            const std::size_t at = fewer ? record.size() : columns.size();
            return problems.at(
                fewer ? record.back().line : record[at].line, static_cast<std::int32_t>(at + 1),
                concat("the row has ", std::to_string(record.size()),
                       " fields where the header has ", std::to_string(columns.size())));
        }
        if (std::optional<FileProblem> bad = row(record, line, problems)) {
            return bad;
        }
        any = true;
    }
    // The loop also ends on a reading error, so this is tested before the lack of rows; otherwise
    // a broken first row would be reported as an absent one.
    if (problem) {
        return problems.at(problem->line, problem->column, problem->text);
    }
    if (!any) {
        return problems.at(headerLine + 1, 0, concat("no ", what, " follows the header"));
    }
    return std::nullopt;
}

// The positions are relied on elsewhere: parameterProblem returns 3, 4 or 5 for a, b and c, and
// parseUncertainInputs indexes the fields in this order.
constexpr std::array<std::string_view, 5> kInputColumns = {"input", "distribution", "a", "b", "c"};
constexpr std::array<std::string_view, 3> kCorrelationColumns = {"input_a", "input_b", "rho"};

// What is wrong with the parameters of an input, as a column (from 1: a is 3) and a text.
std::optional<std::pair<std::int32_t, std::string>> parameterProblem(const UncertainInput& input) {
    // Each test below negates the condition that must hold instead of testing its opposite. A NaN
    // compares false with everything, so this form refuses it in each compared parameter.
    const float a = input.a;
    const float b = input.b;
    const float c = input.c;
    switch (input.distribution) {
        case Distribution::uniform:
            if (!(a < b)) {
                return std::pair{4, "the high is not above the low"};
            }
            break;
        case Distribution::triangular:
            // The ends are compared before the mode, so 2, 2, 2 is blamed on c. The mode may
            // coincide with one end: 1, 1, 3 passes, while 1, 4, 3 is blamed on b.
            if (!(a < c)) {
                return std::pair{5, "the high is not above the low"};
            }
            if (!(a <= b && b <= c)) {
                return std::pair{4, "the mode lies outside the low and the high"};
            }
            break;
        case Distribution::normal:
            // Only the spread is restricted; the mean may be zero or negative.
            if (!(b > 0.0f)) {
                return std::pair{4, "the standard deviation is not above 0"};
            }
            break;
        case Distribution::lognormal:
            if (!(a > 0.0f)) {
                return std::pair{3, "the median of a lognormal is not above 0"};
            }
            if (!(b > 0.0f)) {
                return std::pair{4, "the standard deviation of the logarithm is not above 0"};
            }
            break;
        case Distribution::relative:
            if (!(a > 0.0f)) {
                return std::pair{3, "the relative standard deviation is not above 0"};
            }
            break;
    }
    return std::nullopt;
}

}  // namespace

std::string_view distributionName(Distribution distribution) {
    return rowOf(distribution).name;
}

// The match is exact, including case, so "Uniform" finds nothing. Callers trim the text
// beforehand.
std::optional<Distribution> findDistribution(std::string_view name) {
    for (const DistributionRow& row : kDistributions) {
        if (row.name == name) {
            return row.distribution;
        }
    }
    return std::nullopt;
}

int parameterCount(Distribution distribution) {
    return rowOf(distribution).parameters;
}

std::string inputProblem(const FluidCase& fluidCase, std::string_view name) {
    const CaseField* field = findCaseField(name);
    if (field == nullptr) {
        return concat("'", shown(name),
                      "' is no field of a case: an input is a field's schema name, as "
                      "methane, heptanes_plus_molecular_weight or stage_1_pressure");
    }
    if (field->kind != FigureKind::real) {
        return concat("'", name, "' is no real: the stage count is not drawn");
    }
    // A stage count of 2 and a field of stage 3 give "is a field of stage 3, but the case has 2
    // stages". A negative count is shown as 0.
    if (!field->heldBy(fluidCase)) {
        return concat("'", name, "' is a field of stage ", std::to_string(field->stage),
                      ", but the case has ", std::to_string(std::max(fluidCase.stageCount, 0)),
                      fluidCase.stageCount == 1 ? " stage" : " stages");
    }
    return {};
}

// Judges only the parameters the distribution uses. A uniform input with a value in c passes here,
// whereas a file row with text in that column is refused by parseUncertainInputs.
std::optional<std::pair<std::int32_t, std::string>> checkParameters(const UncertainInput& input) {
    return parameterProblem(input);
}

// Each row is checked in the order name, repetition, distribution, single values, then the values
// against each other, and the first problem ends the reading.
ParsedUncertainInputs parseUncertainInputs(std::string_view csvText, const FluidCase& fluidCase) {
    ParsedUncertainInputs parsed;
    // Maps each input's name to the line that first gave it. The keys are strings of their own
    // because the record's fields are reused for the next row.
    std::map<std::string, std::int32_t, std::less<>> seen;
    const auto row = [&](const std::vector<CsvField>& fields, std::int32_t line,
                         const ProblemWriter& problems) -> std::optional<FileProblem> {
        UncertainInput input;
        input.line = line;
        const std::string_view name = trimmed(fields[0].text);
        if (std::string problem = inputProblem(fluidCase, name); !problem.empty()) {
            return problems.at(fields[0].line, 1, problem);
        }
        // emplace leaves an existing entry alone, so where->second is still the first line when
        // the name comes again.
        if (const auto [where, fresh] = seen.emplace(std::string(name), line); !fresh) {
            return problems.at(fields[0].line, 1,
                               concat("'", name, "' is given twice, first on line ",
                                      std::to_string(where->second)));
        }
        input.input = name;
        const std::string_view distribution = trimmed(fields[1].text);
        const std::optional<Distribution> found = findDistribution(distribution);
        if (!found) {
            return problems.at(
                fields[1].line, 2,
                concat("'", shown(distribution), "' is no distribution: ", kDistributionsText));
        }
        input.distribution = *found;
        const DistributionRow& takes = rowOf(*found);
        // Lets the loop fill a, b and c by index. The pointers lead into input, which stays in
        // place until it is moved into the result after the loop.
        std::array<float*, 3> values = {&input.a, &input.b, &input.c};
        for (std::size_t k = 0; k < values.size(); ++k) {
            const CsvField& field = fields[k + 2];
            // k counts parameters from 0; the fields start with two others and columns count from
            // 1. For b, k is 1, the field index 3 and the column 4.
            const auto column = static_cast<std::int32_t>(k + 3);
            const std::string_view text = trimmed(field.text);
            const bool used = static_cast<int>(k) < takes.parameters;
            if (!used) {
                if (!text.empty()) {
                    return problems.at(field.line, column,
                                       concat("a value too many: ", takes.name, " takes ",
                                              takes.takes, ", and the rest is empty"));
                }
                continue;
            }
            if (text.empty()) {
                return problems.at(
                    field.line, column,
                    concat("a value is missing: ", takes.name, " takes ", takes.takes));
            }
            const std::optional<float> value = answerValue(text);
            if (!value) {
                return problems.at(field.line, column,
                                   concat("'", shown(text), "' is not a number"));
            }
            *values[k] = *value;
        }
        // Has to follow the loop, since the checks compare parameters with one another. The column
        // becomes a field index by subtracting 1, and the line is that field's own.
        if (const auto problem = parameterProblem(input)) {
            return problems.at(fields[static_cast<std::size_t>(problem->first - 1)].line,
                               problem->first, problem->second);
        }
        parsed.inputs.push_back(std::move(input));
        return std::nullopt;
    };
    if (const std::optional<FileProblem> problem =
            readFixedCsv(csvText, kInputColumns, "input", row)) {
        // Drops the rows accepted before the problem, so a caller gets either the whole list or an
        // error with none of it.
        parsed.inputs.clear();
        parsed.error = problem->error;
        parsed.errorLine = problem->line;
        parsed.errorColumn = problem->column;
    }
    return parsed;
}

// column is set ahead of each check and names the culprit only when the returned text is not
// empty; after success it simply holds 3.
std::string correlationProblem(std::span<const UncertainInput> inputs, std::string_view a,
                               std::string_view b, float rho, std::int32_t& column) {
    const auto known = [&](std::string_view name) {
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const UncertainInput& input) { return input.input == name; });
    };
    for (const std::string_view name : {a, b}) {
        column = name == a ? 1 : 2;
        if (!known(name)) {
            return concat("'", shown(name), "' is no input of the study");
        }
    }
    column = 2;
    if (a == b) {
        return concat("'", a, "' is correlated with itself");
    }
    column = 3;
    // Both ends are excluded, and a NaN fails the test too.
    if (!(rho > -1.0f && rho < 1.0f)) {
        return concat("a rank correlation of ", shortestDecimal(rho),
                      ": it lies strictly between -1 and 1");
    }
    return {};
}

ParsedCorrelations parseCorrelations(std::string_view csvText,
                                     std::span<const UncertainInput> inputs) {
    ParsedCorrelations parsed;
    std::map<std::pair<std::string, std::string>, std::int32_t> seen;
    const auto row = [&](const std::vector<CsvField>& fields, std::int32_t line,
                         const ProblemWriter& problems) -> std::optional<FileProblem> {
        InputCorrelation correlation;
        correlation.line = line;
        correlation.a = trimmed(fields[0].text);
        correlation.b = trimmed(fields[1].text);
        const std::string_view text = trimmed(fields[2].text);
        const std::optional<float> rho = text.empty() ? std::nullopt : answerValue(text);
        // A missing or unreadable rho is replaced by 0, which passes the range check, so a wrong
        // name in the same row is reported first. The test of rho further down then refuses the
        // row, and the 0 is never stored.
        const float value = rho.value_or(0.0f);
        std::int32_t column = 0;
        std::string problem =
            correlationProblem(inputs, correlation.a, correlation.b, value, column);
        if (problem.empty() && !rho) {
            column = 3;
            problem = text.empty() ? "a value is missing: rho is the rank correlation"
                                   : concat("'", shown(text), "' is not a number");
        }
        if (!problem.empty()) {
            return problems.at(fields[static_cast<std::size_t>(column - 1)].line, column, problem);
        }
        correlation.rho = value;
        // Sorting the two names makes the pair independent of order, so a row x,y and a later row
        // y,x count as the same. key holds references into correlation, so it must be copied into
        // the map before correlation is moved.
        const auto key = std::minmax(correlation.a, correlation.b);
        if (const auto [where, fresh] = seen.emplace(std::pair{key.first, key.second}, line);
            !fresh) {
            return problems.at(
                fields[0].line, 1,
                concat("the pair ", correlation.a, " and ", correlation.b,
                       " is given twice, first on line ", std::to_string(where->second)));
        }
        parsed.correlations.push_back(std::move(correlation));
        return std::nullopt;
    };
    if (const std::optional<FileProblem> problem =
            readFixedCsv(csvText, kCorrelationColumns, "correlation", row)) {
        parsed.correlations.clear();
        parsed.error = problem->error;
        parsed.errorLine = problem->line;
        parsed.errorColumn = problem->column;
    }
    return parsed;
}

std::string limitFigureProblem(std::string_view figure) {
    if (findCaseFigure(figure) != nullptr) {
        return {};
    }
    if (figure.starts_with("stage_")) {
        // 6 is the length of "stage_". In stage_1_gas_oil_ratio the next underscore is at 7, which
        // leaves "1" as the digits and "gas_oil_ratio" as the figure. Without another underscore,
        // digits takes the whole rest and the test for npos below refuses the name.
        const std::size_t underscore = figure.find('_', 6);
        const std::string_view digits = figure.substr(6, underscore - 6);
        // One or two digits without a leading zero, so stage_0_ and stage_01_ are refused. The
        // length cap also keeps stoi from throwing on an overlong number.
        const bool number = !digits.empty() && digits.size() <= 2 && digits[0] != '0'
                            && digits.find_first_not_of("0123456789") == std::string_view::npos;
        // The order of the tests matters: stoi runs only on checked digits, and npos is ruled out
        // before underscore + 1, which would wrap to 0. The stage is held against kMaxStages, as
        // no case is known here.
        if (number && underscore != std::string_view::npos
            && std::stoi(std::string(digits)) <= kMaxStages
            && findStageFigure(figure.substr(underscore + 1)) != nullptr) {
            return {};
        }
    }
    return concat("'", shown(figure),
                  "' is no figure: a limit is on a figure by its column name, as "
                  "true_vapor_pressure or stage_1_gas_oil_ratio");
}

ParsedLimit parseFigureLimit(std::string_view text) {
    ParsedLimit parsed;
    // npos is the largest value of its type, so the minimum is the earlier operator present, and
    // npos only when both are absent. A lone < or > is not accepted.
    const std::size_t at = std::min(text.find("<="), text.find(">="));
    if (at == std::string_view::npos) {
        parsed.error = concat("'", shown(text),
                              "' is no limit: a figure, <= or >=, and a value, as "
                              "true_vapor_pressure<=10");
        return parsed;
    }
    FigureLimit limit;
    limit.figure = trimmed(text.substr(0, at));
    limit.atMost = text[at] == '<';
    if (std::string problem = limitFigureProblem(limit.figure); !problem.empty()) {
        parsed.error = problem;
        return parsed;
    }
    // Skips the two characters of the operator. In true_vapor_pressure<=10 the operator is at 19,
    // so the bound is read from 21.
    const std::string_view bound = trimmed(text.substr(at + 2));
    const std::optional<float> value = answerValue(bound);
    if (!value) {
        parsed.error = concat("the limit's value '", shown(bound), "' is not a number");
        return parsed;
    }
    limit.bound = *value;
    parsed.limit = std::move(limit);
    return parsed;
}

// Writes the form parseFigureLimit reads, without any spaces that stood around the operator.
std::string limitText(const FigureLimit& limit) {
    return concat(limit.figure, limit.atMost ? "<=" : ">=", shortestDecimal(limit.bound));
}

}  // namespace sepflash
