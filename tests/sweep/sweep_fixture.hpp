#pragma once

// The worked example case as the tool reads it, and a whole run of the tool in-process.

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
                       DiskCalls& disk = systemDiskCalls()) {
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

}  // namespace sepflash::testing
