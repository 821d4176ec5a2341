// sepflash-batch in-process, in a directory of each test's own.

#include "batch/batch_tool.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "report/data_text.hpp"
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
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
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
            } else {
                fields.back() += c;
            }
        }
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

// An output that fails while it is written ends the batch with status 1 and leaves no file,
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
    EXPECT_EQ(WEXITSTATUS(status), 1);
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
            ASSERT_EQ(row.size(), 11u);
            EXPECT_EQ(row[0], input.string());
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
        {{"--csv", "no/such/dir/rows.csv", worked},
         2,
         "sepflash-batch: an output cannot be written: Device full error in file "
         "no/such/dir/rows.csv"},
        {{"--list", "no-such-list"}, 2, "sepflash-batch: --list 'no-such-list' cannot be read"},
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
    const auto table = csvRows(mixed.out);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1][1], "error");
    EXPECT_EQ(table[1][2], "");
    EXPECT_EQ(table[1][3], "No such file or directory");
    EXPECT_EQ(table[2][1], "ok");
    EXPECT_EQ(table[2][4], "1.4661864");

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
    const auto stages = csvRows(readBytes("stages.csv"));
    ASSERT_EQ(stages.size(), 3u);  // the header and the worked case's two stages
    EXPECT_EQ(stages[2][1], "2");
    EXPECT_EQ(stages[2][4], "0.33890694");
    EXPECT_EQ(stages[2][6], "true");
}

}  // namespace
}  // namespace sepflash
