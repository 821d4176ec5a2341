// sepflash-batch in-process, in a directory of each test's own.

#include "batch/batch_tool.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "report/data_text.hpp"
#include "support/figure_order.hpp"
#include "support/in_child.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::readBytes;
using testing::writeBytes;

const fs::path kExamples = SEPFLASH_EXAMPLES_DIR;
const fs::path kReference = SEPFLASH_REFERENCE_DIR;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& arguments, const std::string& input = {}) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.status = runBatchTool(views, {.in = in, .out = out, .err = err});
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// The fields of each CSV line; quoted fields hold no line end in these tests.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    // RFC 4180: a record ends at a CR LF outside quotes; a quoted field may hold line ends (the
    // warnings, one a line).
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.push_back(std::exchange(fields, std::vector<std::string>(1)));
            ++i;
        } else if (c == '\n') {
            rows.push_back(std::exchange(fields, std::vector<std::string>(1)));
        } else {
            fields.back() += c;
        }
    }
    if (fields.size() > 1 || !fields.front().empty()) {
        rows.push_back(std::move(fields));
    }
    return rows;
}

// The code of the console's error report in a stored transcript, "" when there is none.
std::string reportedCode(const std::string& transcript) {
    const std::size_t at = transcript.find("Error Code");
    if (at == std::string::npos) {
        return {};
    }
    std::string code = transcript.substr(at + 10, 6);
    code.erase(std::remove_if(code.begin(), code.end(), [](char c) { return c < '0' || c > '9'; }),
               code.end());
    return code;
}

class Batch : public testing::ScratchDirectory {};

// An output that fails while it is written ends the batch with status 2 and leaves no file,
// also while workers wait for room to hand on their cases. In a child process under a
// file-size limit, which a hang would keep from ending.
TEST_F(Batch, AnOutputThatFailsWhileWrittenStopsEveryThread) {
    const std::string worked = (kExamples / "worked.case").string();
    std::string list;
    for (int i = 0; i < 4000; ++i) {
        list += worked + "\n";
    }
    writeBytes("cases.list", list);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome outcome = run({"-j", "4", "--csv", "rows.csv", "--list", "cases.list"});
        std::_Exit(outcome.status);
    }
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 300 && ended == 0; ++waited) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the batch did not end after its output failed";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"cases.list"});
}

TEST_F(Batch, TheReferenceCasesGiveTheirFiguresCodesAndReports) {
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(kReference)) {
        if (entry.path().extension() == ".in") {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    std::string list;
    for (const fs::path& input : inputs) {
        list += input.string() + "\n";
    }
    writeBytes("cases.list", list);

    std::map<std::string, std::string> filesOf;  // -j: the directory's files
    std::string rowsOfOne;
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const std::string dir = std::string("out") + jobs;
        const Outcome outcome =
            run({"-j", jobs, "--list", "cases.list", "--results-dir", dir, "--csv", "rows.csv"});
        EXPECT_EQ(outcome.status, 1) << outcome.err;  // some cases end in errors
        const std::string rows = readBytes("rows.csv");
        if (rowsOfOne.empty()) {
            rowsOfOne = rows;
        } else {
            EXPECT_EQ(rows, rowsOfOne);
        }
        const std::vector<std::vector<std::string>> table = csvRows(rows);
        ASSERT_EQ(table.size(), inputs.size() + 1);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const fs::path& input = inputs[i];
            const std::vector<std::string>& row = table[i + 1];
            SCOPED_TRACE(input.filename().string());
            ASSERT_EQ(row.size(), 14u);
            EXPECT_EQ(row[0], input.string());
            // Each warning's code in the last column, a line each, beside its text.
            const Evaluation own = evaluateAnswers(readBytes(input));
            std::string codes;
            for (const Warning& warning : own.warnings) {
                codes += (codes.empty() ? "" : "\n") + warning.code;
            }
            EXPECT_EQ(row[13], codes);
            EXPECT_EQ(std::count(row[10].begin(), row[10].end(), '\n'),
                      std::count(codes.begin(), codes.end(), '\n'));
            fs::path stored = input;
            const std::string code = reportedCode(readBytes(stored.replace_extension(".out")));
            const fs::path report = fs::path(dir) / (input.stem().string() + ".results");
            if (code.empty()) {
                EXPECT_EQ(row[1], "ok");
                EXPECT_EQ(readBytes(report), readBytes(stored.replace_extension(".results")));
                // The single values behind the report, in digits that read back to them.
                const FluidCase fluid = readCase(readBytes(input));
                const TrainResult result = runSeparatorTrain(fluid);
                EXPECT_EQ(row[4], shortestDecimal(result.oilFormationVolumeFactor));
                EXPECT_EQ(row[6], shortestDecimal(result.gasOilRatio));
                EXPECT_EQ(row[9], shortestDecimal(result.stockTankOilMoles));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(std::stof(row[5])),
                          std::bit_cast<std::uint32_t>(result.stockTankOilGravity));
            } else {
                EXPECT_EQ(row[1], "error");
                EXPECT_EQ(row[2], code);
                EXPECT_FALSE(fs::exists(report));
                // An answer that cannot be read names its line, whose text the case holds.
                if (!row[11].empty()) {
                    std::istringstream in(readBytes(input));
                    std::vector<std::string> lines;
                    for (std::string text; std::getline(in, text);) {
                        if (!text.empty() && text.back() == '\r') {
                            text.pop_back();
                        }
                        lines.push_back(text);
                    }
                    // At the end of the input (of the file, or a Ctrl-Z), the line after the
                    // last read, with no text.
                    const auto number = static_cast<std::size_t>(std::stoi(row[11]));
                    ASSERT_LE(number, lines.size() + 1);
                    EXPECT_EQ(row[12], code == "1298"
                                           ? ""
                                           : lines[number - 1].substr(0, kMaxAnswerTextLength));
                }
            }
        }
        std::string files;
        for (const std::string& name : entriesOf(dir)) {
            files += name + "\n" + readBytes(fs::path(dir) / name);
        }
        filesOf[jobs] = files;
    }
    EXPECT_EQ(filesOf["1"], filesOf["8"]);
}

TEST_F(Batch, UsageAndCasesThatCannotBeRead) {
    const std::string worked = (kExamples / "worked.case").string();
    fs::create_directory("a");
    fs::create_directory("b");
    fs::copy_file(worked, "a/x.case");
    fs::copy_file(worked, "b/x.case");
    struct Row {
        std::vector<std::string> arguments;
        int status;
        std::string errStart;
    };
    const Row rows[] = {
        {{}, 2, "sepflash-batch: no cases (see --help)\n"},
        {{"empty-dir-does-not-exist/"}, 1, ""},
        {{"--bogus", worked}, 2, "sepflash-batch: unknown option '--bogus'"},
        {{"-j", "0", worked}, 2, "sepflash-batch: -j needs a number of jobs from 1 to 1024"},
        {{"--results-dir", "out", "a", "b"}, 2, "sepflash-batch: 'a/x.case' and 'b/x.case' would"},
        // The clash of the first and the third of three, whose stems' hashes come in a row once
        // sorted.
        {{"--results-dir", "out", "a/x.case", worked, "b/x.case"},
         2,
         "sepflash-batch: 'a/x.case' and 'b/x.case' would both write 'out/x.results'"},
        {{"--csv", "no/such/dir/rows.csv", worked},
         2,
         "sepflash-batch: --csv 'no/such/dir/rows.csv': No such file or directory"},
        {{"--list", "no-such-list"},
         2,
         "sepflash-batch: --list 'no-such-list' cannot be read: No such file or directory"},
        {{"--csvx", "rows.csv", worked}, 2, "sepflash-batch: unknown option '--csvx'"},
        {{"--csv=", worked}, 2, "sepflash-batch: --csv needs a file name"},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const std::string& argument : row.arguments) {
            trace += argument + " ";
        }
        SCOPED_TRACE(trace);
        const Outcome outcome = run(row.arguments);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_TRUE(outcome.err.starts_with(row.errStart)) << outcome.err;
        EXPECT_FALSE(fs::exists("out"));
    }
    // A file that cannot be read is an error row with the system's reason, and the rest run.
    const Outcome mixed = run({"missing.case", worked});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.err,
              "sepflash-batch: 1 of 2 cases failed, the first 'missing.case': No such file or "
              "directory\n");
    EXPECT_EQ(run({"-q", "missing.case", worked}).err, "");
    const auto table = csvRows(mixed.out);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1][1], "error");
    EXPECT_EQ(table[1][2], "");
    EXPECT_EQ(table[1][3], "No such file or directory");
    EXPECT_EQ(table[2][1], "ok");
    EXPECT_EQ(table[2][4], "1.4661864");

    // Both forms of a value, and every list given.
    writeBytes("one.list", worked + "\n");
    writeBytes("two.list", worked + "\n" + worked + "\n");
    const Outcome lists =
        run({"-q", "--csv=rows.csv", "--list", "one.list", "--list=two.list", worked});
    EXPECT_EQ(lists.status, 0) << lists.err;
    EXPECT_EQ(lists.out, "");
    EXPECT_EQ(csvRows(readBytes("rows.csv")).size(), 5u);

    // A progress line only where asked for, as main asks when standard error is a terminal.
    {
        const std::vector<std::string_view> views = {"-j1", worked, worked};
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runBatchTool(views, {.in = in, .out = out, .err = err, .progress = true}), 0);
        EXPECT_TRUE(err.str().starts_with("\r")) << err.str();
        EXPECT_NE(err.str().find("2/2 cases, "), std::string::npos) << err.str();
        EXPECT_EQ(run({"-j1", worked, worked}).err, "");
    }

    // A list on standard input is read once, every line of it.
    const Outcome listed = run({"-j2", "--list", "-"}, worked + "\n" + worked + "\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(csvRows(listed.out).size(), 3u);
}

TEST_F(Batch, JsonAndStagesHoldTheSameFigures) {
    const std::string worked = (kExamples / "worked.case").string();
    writeBytes("bad.case", "0.5\nabc\n");
    const Outcome outcome =
        run({"--json", "rows.json", "--stages", "stages.csv", worked, "bad.case"});
    EXPECT_EQ(outcome.status, 1);
    const std::string json = readBytes("rows.json");
    EXPECT_NE(json.find("\"oil_formation_volume_factor\":1.4661864,"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"stage\":1,\"pressure\":500,\"temperature\":75,"
                        "\"vapor_fraction\":0.34969997,\"iteration_count\":4,"
                        "\"converged\":true,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"case\":\"bad.case\",\"status\":\"error\",\"code\":1236,"
                        "\"message\":\"Data format error in file USER\","
                        "\"oil_formation_volume_factor\":null,"),
              std::string::npos)
        << json;
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
    // The stages in order, the line and text of the answer that failed, and the warnings as a
    // list of strings.
    EXPECT_LT(json.find("{\"stage\":1,"), json.find("{\"stage\":2,"));
    EXPECT_NE(
        json.find("\"warnings\":[],\"warning_codes\":[],\"error_line\":2,\"error_text\":\"abc\""),
        std::string::npos)
        << json;
    writeBytes("odd.case", readBytes(kExamples / "worked.case").replace(0, 6, "0.0091,1"));
    run({"--json", "odd.json", "odd.case"});
    EXPECT_NE(readBytes("odd.json").find("\"warnings\":[\"the answer \\\"0.0091,1\\\" to "),
              std::string::npos)
        << readBytes("odd.json");
    // Two warnings, their codes in the CSV's last column and the JSON's list after the texts,
    // in the same order.
    std::string rising = readBytes(kExamples / "worked.case");
    const std::string secondStage = "\n14.7\n60\n4000\n";  // its pressure, then the reservoir's
    rising.replace(rising.find(secondStage), secondStage.size(), "\n600\n60\n4000\n");
    writeBytes("rising.case", rising);
    const Outcome two = run({"--json", "two.json", "rising.case"});
    EXPECT_EQ(two.status, 0) << two.err;
    const auto twoRows = csvRows(two.out);
    ASSERT_EQ(twoRows.size(), 2u);
    EXPECT_EQ(twoRows[0].back(), "warning_codes");
    EXPECT_EQ(twoRows[1].back(), "stage-pressure-order\nlast-stage-above-standard");
    const std::string first = "stage 2 at 600 psia is not below stage 1 at 500 psia";
    const std::string second = "the last stage, at 600 psia, is far above the standard pressure";
    EXPECT_TRUE(twoRows[1][10].starts_with(first)) << twoRows[1][10];
    EXPECT_NE(twoRows[1][10].find("\n" + second), std::string::npos) << twoRows[1][10];
    const std::string twoJson = readBytes("two.json");
    EXPECT_NE(twoJson.find("\"warnings\":[\"" + first), std::string::npos) << twoJson;
    EXPECT_NE(twoJson.find("\"],\"warning_codes\":[\"stage-pressure-order\","
                           "\"last-stage-above-standard\"]"),
              std::string::npos)
        << twoJson;
    EXPECT_LT(twoJson.find(",\"" + second), twoJson.find("\"warning_codes\""));

    const auto stages = csvRows(readBytes("stages.csv"));
    ASSERT_EQ(stages.size(), 3u);  // the header and the worked case's two stages
    EXPECT_EQ(stages[2][1], "2");
    EXPECT_EQ(stages[2][4], "0.33890694");
    EXPECT_EQ(stages[2][6], "true");
}

// Killed at any moment, a batch leaves under a report's name nothing but the whole report of
// that case: its reports go in place in groups, each only once its data is on disk. What else
// it leaves is temporary files, hidden beside them, which no later run takes for reports.
TEST_F(Batch, AKilledBatchLeavesOnlyWholeReportsUnderTheirNames) {
    fs::create_directory("cases");
    std::map<std::string, std::string> expected;  // report name -> its bytes
    for (const char* example : {"worked", "volatile_oil", "heavy_oil", "ten_stage"}) {
        const std::string answers = readBytes(kExamples / (std::string(example) + ".case"));
        const FluidCase fluidCase = readCase(answers);
        const std::string report = formatResultsReport(fluidCase, runSeparatorTrain(fluidCase));
        for (int copy = 0; copy < 100; ++copy) {
            const std::string stem = std::string(example) + "_" + std::to_string(copy);
            writeBytes("cases/" + stem + ".case", answers);
            expected[stem + ".results"] = report;
        }
    }
    std::mt19937 random(20261221);
    int whole = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        fs::remove_all("out");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int status =
                run({"-q", "-j4", "--results-dir", "out", "--csv", "rows.csv", "cases"}).status;
            ::_exit(status);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!fs::exists("out")) {
            continue;
        }
        for (const std::string& name : entriesOf("out")) {
            if (name.starts_with(".")) {
                continue;  // a temporary file, under a name no report has
            }
            SCOPED_TRACE(name);
            ASSERT_TRUE(expected.contains(name));
            EXPECT_EQ(readBytes(fs::path("out") / name), expected[name]);
            ++whole;
        }
    }
    // Some runs got far enough to leave reports.
    EXPECT_GT(whole, 0);
}

// The CSV, the stages CSV and the JSON name every figure of the table, and in its order.
TEST_F(Batch, EveryOutputHoldsTheFigureTablesColumnsInItsOrder) {
    const std::string worked = (kExamples / "worked.case").string();
    const Outcome outcome = run({"--units", "metric", "--tvp", "--csv", "rows.csv", "--json",
                                 "rows.json", "--stages", "stages.csv", worked});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto figuresOf = [](const std::vector<std::string>& names,
                              const std::vector<std::string>& table) {
        std::vector<std::string> figures;
        for (const std::string& name : names) {
            if (std::find(table.begin(), table.end(), name) != table.end()) {
                figures.push_back(name);
            }
        }
        return figures;
    };
    // The JSON's keys, of the case and of its first stage.
    const std::string json = readBytes("rows.json");
    const auto keysOf = [](std::string_view object) {
        std::vector<std::string> keys;
        for (std::size_t at = 0; (at = object.find("\":", at)) != std::string_view::npos; ++at) {
            const std::size_t open = object.rfind('"', at - 1);
            keys.emplace_back(object.substr(open + 1, at - open - 1));
        }
        return keys;
    };
    const std::size_t stages = json.find("\"stages\":[");
    const std::string_view firstStage =
        std::string_view(json).substr(stages, json.find('}', stages) - stages);
    const std::vector<std::string> caseColumns = testing::everyCaseColumn();
    const std::vector<std::string> stageColumns = testing::everyStageColumn();
    EXPECT_EQ(figuresOf(csvRows(readBytes("rows.csv"))[0], caseColumns), caseColumns);
    EXPECT_EQ(figuresOf(keysOf(std::string_view(json).substr(0, stages)), caseColumns),
              caseColumns);
    EXPECT_EQ(figuresOf(csvRows(readBytes("stages.csv"))[0], stageColumns), stageColumns);
    EXPECT_EQ(figuresOf(keysOf(firstStage), stageColumns), stageColumns);
}

// Each metric column is its field column converted with factors from the units' definitions,
// to the last digit of double; the default columns keep their names and places.
TEST_F(Batch, MetricColumnsAreTheFieldColumnsConverted) {
    const Outcome plain = run({kExamples.string()});
    const Outcome outcome =
        run({"--units", "metric", "--tvp", "--stages", "stages.csv", kExamples.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto defaults = csvRows(plain.out);
    const auto rows = csvRows(outcome.out);
    ASSERT_EQ(rows.size(), defaults.size());

    const auto field = [](const std::string& text) {
        float v = 0;
        EXPECT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ec, std::errc())
            << text;
        return static_cast<double>(v);
    };
    const auto converted = [](const std::string& text) {
        float v = 0;
        EXPECT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ec, std::errc())
            << text;
        return v;
    };
    using Conversion = double (*)(double);
    const Conversion same = [](double v) { return v; };
    const Conversion volumeRatio = [](double v) { return v / 5.615; };
    const Conversion density = [](double v) { return v * 16.018463373960138; };
    const Conversion heating = [](double v) {
        return v * ((1055.05585262 / 0.028316846592) / 1e6);
    };
    const Conversion pressure = [](double v) { return v * (6894.757293168 / 100000.0); };
    const Conversion temperature = [](double v) { return (v - 32.0) / 1.8; };
    struct Column {
        std::string metric;
        std::string field;
        Conversion convert;
    };
    const auto check = [&](const std::vector<std::vector<std::string>>& table,
                           const std::vector<Column>& columns) {
        const std::vector<std::string>& header = table.front();
        const auto at = [&header](const std::string& name) {
            const auto it = std::find(header.begin(), header.end(), name);
            EXPECT_NE(it, header.end()) << name;
            return static_cast<std::size_t>(it - header.begin());
        };
        for (std::size_t r = 1; r < table.size(); ++r) {
            for (const Column& column : columns) {
                const std::string& text = table[r].at(at(column.field));
                ASSERT_FALSE(text.empty()) << column.field;
                // The single nearest the conversion in double, in digits that read back to it.
                EXPECT_EQ(converted(table[r].at(at(column.metric))),
                          static_cast<float>(column.convert(field(text))))
                    << column.metric << " in row " << r;
            }
        }
    };

    // Every default column keeps its place, the new ones after them; the warnings' codes stay
    // last.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_FALSE(defaults[r].empty());
        EXPECT_TRUE(std::equal(defaults[r].begin(), defaults[r].end() - 1, rows[r].begin())) << r;
        EXPECT_EQ(rows[r].back(), defaults[r].back()) << r;
    }
    EXPECT_EQ(rows[0].back(), "warning_codes");
    check(rows, {{"oil_formation_volume_factor_rm3_sm3", "oil_formation_volume_factor", same},
                 {"gas_oil_ratio_sm3_sm3", "gas_oil_ratio", volumeRatio},
                 {"stock_tank_oil_density_kg_m3", "stock_tank_oil_density", density},
                 {"separator_gas_heating_value_mj_sm3", "separator_gas_heating_value", heating},
                 {"true_vapor_pressure_bara", "true_vapor_pressure", pressure}});
    check(csvRows(readBytes("stages.csv")),
          {{"pressure_bara", "pressure", pressure},
           {"temperature_degc", "temperature", temperature},
           {"gas_oil_ratio_sm3_sm3", "gas_oil_ratio", volumeRatio},
           {"cumulative_gas_oil_ratio_sm3_sm3", "cumulative_gas_oil_ratio", volumeRatio},
           {"liquid_density_kg_m3", "liquid_density", density}});
}

// A true vapour pressure without a root is left empty, with a warning; the case still runs.
TEST_F(Batch, AnExtraFigureThatCannotBeHadIsLeftEmptyWithAWarning) {
    // The volatile oil's liquid at 1500 psia taken as stock tank oil: its bubble point at
    // 100 deg F lies above the range searched.
    std::string answers = readBytes(kExamples / "volatile_oil.case");
    std::size_t line = 0;
    for (int i = 0; i < 14; ++i) {
        line = answers.find('\n', line) + 1;
    }
    writeBytes("high.case", answers.substr(0, line) + "1\n1500\n100\n5300\n255\n14.7\n60\n");
    const Outcome outcome = run({"--tvp", "--json", "rows.json", "high.case"});
    EXPECT_EQ(outcome.status, 0);
    const auto rows = csvRows(outcome.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][13], "true_vapor_pressure");
    EXPECT_EQ(rows[1][1], "ok");
    EXPECT_EQ(rows[1][13], "");
    EXPECT_NE(rows[1][10].find("true vapour pressure is left empty: it is above 1000 psia"),
              std::string::npos)
        << rows[1][10];
    EXPECT_TRUE(rows[1].back().ends_with("figure-empty")) << rows[1].back();
    EXPECT_NE(readBytes("rows.json").find("\"true_vapor_pressure\":null,\"stages\""),
              std::string::npos);
}

// --vl4 and --pb add their columns after --tvp's, each the library's figure for the case to the
// bit; the bubble point's warnings come only with it.
TEST_F(Batch, TheVapourPressureAtVl4AndTheBubblePointAreTheLibrarysFigures) {
    const Outcome plain = run({kExamples.string()});
    const Outcome outcome = run({"--pb", "--tvp", "--vl4", kExamples.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto rows = csvRows(outcome.out);
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string>& header = rows[0];
    ASSERT_EQ(header.size(), 17u);
    EXPECT_EQ(std::vector(header.end() - 4, header.end()),
              (std::vector<std::string>{"true_vapor_pressure", "vapor_pressure_vl4",
                                        "bubble_point_pressure", "warning_codes"}));
    Wanted wanted;
    wanted.ask("tvp").ask("vl4").ask("pb");
    const auto single = [](const std::string& text) {
        float v = NAN;
        EXPECT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ec, std::errc())
            << text;
        return std::bit_cast<std::uint32_t>(v);
    };
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        SCOPED_TRACE(row[0]);
        const Evaluation own = evaluate(readCaseFile(row[0]), wanted);
        EXPECT_EQ(single(row[14]), std::bit_cast<std::uint32_t>(own.figure("vapor_pressure_vl4")));
        EXPECT_EQ(single(row[15]),
                  std::bit_cast<std::uint32_t>(own.figure("bubble_point_pressure")));
        const bool volatileOil = row[0].ends_with("volatile_oil.case");
        EXPECT_EQ(row[10].starts_with("the fluid may not be a liquid at reservoir pressure; the "
                                      "formation volume factor assumes it is (bubble point "
                                      "estimate 5328.3 psia above the reservoir pressure of "
                                      "5300 psia"),
                  volatileOil)
            << row[10];
        EXPECT_EQ(csvRows(plain.out)[r][10], "") << "unasked, within the correlation's error";
    }
}

// Bytes of a path or an answer that are not UTF-8 reach the rows as U+FFFD, so that the JSON
// Lines parse and the CSV's messages and warnings are text.
TEST_F(Batch, RowsAreValidUtf8WhateverTheBytesOfTheInput) {
    std::string answers = readBytes(kExamples / "worked.case");
    answers.insert(answers.find('\n'), " caf\xE9");  // ignored after the first value
    writeBytes("caf\xE9.case", answers);
    const Outcome outcome = run({"--json", "rows.json", "caf\xE9.case"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string json = readBytes("rows.json");
    EXPECT_EQ(validUtf8(json), json);
    EXPECT_NE(json.find("\"case\":\"caf\xEF\xBF\xBD.case\""), std::string::npos) << json;
    EXPECT_NE(json.find("caf\xEF\xBF\xBD"), std::string::npos);
    const auto rows = csvRows(outcome.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(validUtf8(rows[1][10]), rows[1][10]);
    EXPECT_NE(rows[1][10].find("\xEF\xBF\xBD"), std::string::npos) << rows[1][10];
}

// The control bytes of a case file reach no terminal and no cell as they are: an answer quoted
// in a warning or an error shows each as \xNN.
TEST_F(Batch, ControlBytesOfACaseAreShownEscaped) {
    std::string answers = readBytes(kExamples / "worked.case");
    std::string warned = answers;
    warned.insert(warned.find('\n'), std::string(" \x1b[2J\0x", 7));  // ignored: a warning
    writeBytes("warned.case", warned);
    writeBytes("failed.case", "\x1b]0;title\x07\n" + answers);  // not a number: 1236
    const Outcome outcome = run({"warned.case", "failed.case"});
    EXPECT_EQ(outcome.status, 1);
    for (const std::string& text : {outcome.out, outcome.err}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(text.find('\x07'), std::string::npos);
    }
    const auto rows = csvRows(outcome.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1][10].find("\"\\x1b[2J\\x00x\" was ignored"), std::string::npos) << rows[1][10];
    EXPECT_EQ(rows[0][12], "error_text");
    EXPECT_EQ(rows[2][12], "\\x1b]0;title\\x07") << outcome.out;
    EXPECT_EQ(rows[1].back(), "ignored-values");
}

// A list saved by an editor with a byte order mark reads as without it.
TEST_F(Batch, AListsByteOrderMarkIsSkipped) {
    const std::string worked = (kExamples / "worked.case").string();
    writeBytes("marked.list", "\xEF\xBB\xBF" + worked + "\r\n" + worked + "\r\n");
    const Outcome marked = run({"-q", "--list", "marked.list"});
    EXPECT_EQ(marked.status, 0) << marked.out;
    EXPECT_EQ(csvRows(marked.out).size(), 3u);
}

// Runs the batch in a forked child under prepare (a change of user, a resource limit), and
// returns its status, or -1 when prepare failed; err gets its standard error.
int batchInChild(const std::function<bool()>& prepare, const std::vector<std::string>& arguments,
                 const std::string& input, std::string& err) {
    const testing::ChildEnd end = testing::inChild([&]() -> std::pair<int, std::string> {
        if (!prepare()) {
            return {255, ""};
        }
        const Outcome outcome = run(arguments, input);
        return {outcome.status, outcome.err};
    });
    err = end.sent;
    return end.exited && end.status != 255 ? end.status : -1;
}

// What the system refuses the batch: a results folder it may not write (as root every folder
// may be written, so the child becomes nobody), and a list too long to hold that cannot be
// spooled (a file-size limit the spool meets).
TEST_F(Batch, WhatTheSystemRefusesEndsTheBatchBeforeAnyCase) {
    writeBytes("w.case", readBytes(kExamples / "worked.case"));
    fs::create_directory("locked");
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                             | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions("w.case", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                                  | fs::perms::others_read);
    fs::permissions("locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                  | fs::perms::others_read | fs::perms::others_exec);
    std::string err;
    const int locked = batchInChild(
        [] {
            if (::geteuid() != 0) {
                return true;  // an ordinary user may not write root's folder
            }
            return ::setgid(65534) == 0 && ::setuid(65534) == 0;
        },
        {"-q", "--results-dir", "locked", "--csv", "/dev/null", "w.case"}, "", err);
    if (locked == -1) {
        GTEST_SKIP() << "no other user to become";
    }
    EXPECT_EQ(locked, 2);
    EXPECT_EQ(err, "sepflash-batch: --results-dir 'locked': Permission denied (see --help)\n");
    EXPECT_TRUE(fs::is_empty("locked"));

    std::string padding;
    while (padding.size() < 3000) {
        padding += "./";
    }
    const std::string path = padding + "w.case\n";
    std::string list;
    while (list.size() < (std::size_t{17} << 20)) {
        list += path;
    }
    const int spooled = batchInChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 20, 1 << 20};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        {"-q", "--list", "-"}, list, err);
    EXPECT_EQ(spooled, 2);
    EXPECT_TRUE(
        err.starts_with("sepflash-batch: the list of cases cannot be spooled: File too large"))
        << err;
}

}  // namespace
}  // namespace sepflash
