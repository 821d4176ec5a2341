// sepflash-batch's progress line, as a person watching a terminal sees it: one line rewritten
// in place, ended when the last case is done, and none at all when asked to be quiet.

#include "batch/batch_tool.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sepflash {
namespace {

std::string progressOf(std::vector<std::string_view> arguments) {
    const std::string worked = SEPFLASH_EXAMPLES_DIR "/worked.case";
    arguments.insert(arguments.end(), {"-j1", "--csv", "/dev/null", worked, worked, worked});
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runBatchTool(arguments, {.in = in, .out = out, .err = err, .progress = true}), 0);
    return err.str();
}

TEST(BatchProgress, OneLineRewrittenInPlaceAndEndedWithTheLastCase) {
    const std::string line = progressOf({});
    // However fast the cases go, the last is always shown, with nothing left to wait for.
    EXPECT_TRUE(std::regex_search(line, std::regex("\r3/3 cases, [0-9]+/s, 0 s left  \n$")))
        << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(progressOf({"-q"}), "");
}

}  // namespace
}  // namespace sepflash
