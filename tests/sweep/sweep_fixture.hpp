#pragma once

// The example cases as the tool reads them, a whole run of the tool in-process, and the CSV
// read back.

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.hpp"
#include "console/list_io.hpp"
#include "core/fluid_case.hpp"
#include "sweep/sweep_tool.hpp"

namespace sepflash::testing {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string workedCaseText() {
    return fileText(SEPFLASH_EXAMPLES_DIR "/worked.case");
}

// Three stages: 900 psia at 100 deg F, 150 at 85, 14.7 at 60.
inline std::string volatileCaseText() {
    return fileText(SEPFLASH_EXAMPLES_DIR "/volatile_oil.case");
}

inline FluidCase caseFrom(const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream prompts;
    ListIo console(in, prompts);
    FluidCase fluidCase;
    readCase(console, fluidCase);
    return fluidCase;
}

// Two stages: 500 psia at 75 deg F, then 14.7 psia at 60 deg F.
inline FluidCase workedCase() {
    return caseFrom(workedCaseText());
}

// The worked fluid through one stage at 500 psia: above about 3000 psia nothing vaporises,
// and the train meets a division by zero at the gas composition.
inline std::string oneStageCaseText() {
    return "0.0091\n0.0\n0.0016\n0.3647\n0.0967\n0.0695\n0.0144\n0.0393\n0.0144\n0.0141\n0.0433\n"
           "0.3329\n0.8515\n218.0\n1\n500\n75\n4000\n220\n14.7\n60\n";
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline ToolRun runTool(const std::vector<std::string>& arguments, const std::string& input,
                       FileCalls& disk = systemFileCalls()) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.status = runSweepTool(views, {.in = in, .out = out, .err = err, .disk = disk});
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits one CSV record by the RFC 4180 rules.
inline std::vector<std::string> csvFields(std::string_view record) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted && c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

inline float parsedFloat(const std::string& text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

// The records of a CSV file, each of which must end in CR LF and hold no other line end.
inline std::vector<std::string> crLfRecords(const std::string& bytes) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a record without CR LF";
        if (end == std::string::npos) {
            break;
        }
        EXPECT_EQ(bytes.substr(start, end - start).find('\n'), std::string::npos);
        records.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return records;
}

inline std::size_t occurrences(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) {
        ++count;
    }
    return count;
}

}  // namespace sepflash::testing
