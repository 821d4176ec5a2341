// Hostile answers given to the real program: huge lines, endless blank lines, NUL bytes and
// invalid UTF-8, and repeat counts and exponents thousands of digits long. Each must end in the
// right error report or in the outcome of its plain spelling, within bounds of time and memory.
//
// Bounds. A 10 MB line is held about three times over while it is read, scanned and converted,
// so its peak is several times a plain run's; 200 MB leaves six times that, and room for a
// sanitizer build. Every other answer is short or read line by line, and runs at the memory of
// a plain run, part of which is the forked copy of this test process; 50 MB is ten times that.
// Five seconds is ten times the slowest of these, a 10 MB mantissa, in a debug build: room for
// a sanitizer build and a loaded machine, yet a scan that went quadratic on 10 MB would miss it
// by hours.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/run/child_run.hpp"

namespace sepflash::endtoend {
namespace {

using namespace std::literals;

constexpr std::size_t kTenMegabytes = 10 * 1000 * 1000;

constexpr double kSecondsBound = 5.0;
constexpr long kHugeLineKilobytes = 200 * 1024;
constexpr long kOtherKilobytes = 50 * 1024;

constexpr std::string_view kEarlierReport = "the report of an earlier run\r\n\x1A";

constexpr std::string_view kBadReal =
    "\r\n? Error: Data format error in file USER\r\n  Error Code 1236, Status  000E\r\n";
constexpr std::string_view kBadInteger =
    "\r\n? Error: Data format error in file USER\r\n  Error Code 1274, Status  000E\r\n";
constexpr std::string_view kBadRepeatCount =
    "\r\n? Error: List directed error in file USER\r\n  Error Code 1283, Status  0011\r\n";
constexpr std::string_view kEndOfInput =
    "\r\n? Error: Operation error in file USER\r\n  Error Code 1298, Status  0003\r\n";

// The questions answered: the first is the mole fraction of carbon dioxide, a real; the
// fifteenth is the number of separators, the one integer.
constexpr std::size_t kRealQuestion = 1;
constexpr std::size_t kIntegerQuestion = 15;

// Text written times times in a row.
struct Piece {
    std::string_view text;
    std::size_t times = 1;
};

struct HostileAnswer {
    const char* what;
    std::size_t question;
    std::vector<Piece> answer;  // in place of the worked answer, line ends included
    bool inputEnds = false;     // no answer follows it
    // The outcome: the same as that of this plain answer, or this error report.
    std::string_view plainAnswer;
    std::string_view report;
};

// A failing case is named by what it is, not dumped as bytes.
void PrintTo(const HostileAnswer& c, std::ostream* out) {
    *out << c.what;
}

HostileAnswer sameAs(const char* what, std::size_t question, std::vector<Piece> answer,
                     std::string_view plainAnswer) {
    return {what, question, std::move(answer), false, plainAnswer, {}};
}

HostileAnswer refused(const char* what, std::size_t question, std::vector<Piece> answer,
                      std::string_view report, bool inputEnds = false) {
    return {what, question, std::move(answer), inputEnds, {}, report};
}

std::size_t sizeOf(const std::vector<Piece>& answer) {
    std::size_t size = 0;
    for (const Piece& piece : answer) {
        size += piece.text.size() * piece.times;
    }
    return size;
}

// "\000" is a NUL byte: three octal digits, so that a digit after it stays a digit.
const std::vector<HostileAnswer>& hostileAnswers() {
    static const std::vector<HostileAnswer> answers = {
        sameAs("10 MB of blanks before the value", kRealQuestion,
               {{" ", kTenMegabytes}, {"0.0091\n"}}, "0.0091"),
        sameAs("a 10 MB mantissa that rounds to the value", kRealQuestion,
               {{"0.0091"}, {"0", kTenMegabytes}, {"1\n"}}, "0.0091"),
        refused("10 MB of digits as a real", kRealQuestion, {{"7", kTenMegabytes}, {"\n"}},
                kBadReal),
        sameAs("10 MB of leading zeros before the integer", kIntegerQuestion,
               {{"0", kTenMegabytes}, {"2\n"}}, "2"),
        refused("10 MB of digits as the integer", kIntegerQuestion, {{"7", kTenMegabytes}, {"\n"}},
                kBadInteger),

        refused("a million blank lines, then the end of the input", kRealQuestion,
                {{"\n", 1'000'000}}, kEndOfInput, true),
        sameAs("a million lines of blanks, tabs and CR, then the answers", kRealQuestion,
               {{" \t\r\n", 1'000'000}, {"0.0091\n"}}, "0.0091"),

        refused("a NUL byte inside a real", kRealQuestion, {{"0.0\000091\n"sv}}, kBadReal),
        refused("invalid UTF-8 after a real", kRealQuestion, {{"0.0091\xFF\xFE\n"}}, kBadReal),
        sameAs("NUL and invalid UTF-8 after the value and a blank", kRealQuestion,
               {{"0.0091 \000\xFF\xC0\n"sv}}, "0.0091"),
        refused("a NUL byte before the integer", kIntegerQuestion, {{"\0002\n"sv}}, kBadInteger),
        refused("an overlong UTF-8 slash after the integer", kIntegerQuestion, {{"2\xC0\xAF\n"}},
                kBadInteger),

        sameAs("a 10,000-digit repeat count of 1 before a real", kRealQuestion,
               {{"0", 9'999}, {"1*0.0091\n"}}, "0.0091"),
        refused("a 10,000-digit repeat count too large, before a real", kRealQuestion,
                {{"9", 10'000}, {"*0.0091\n"}}, kBadRepeatCount),
        sameAs("a 10,000-digit repeat count of 1 before the integer", kIntegerQuestion,
               {{"0", 9'999}, {"1*2\n"}}, "2"),
        refused("a 10,000-digit repeat count too large, before the integer", kIntegerQuestion,
                {{"9", 10'000}, {"*2\n"}}, kBadRepeatCount),

        sameAs("a 10,000-digit exponent of 0", kRealQuestion, {{"0.0091E"}, {"0", 10'000}, {"\n"}},
               "0.0091"),
        sameAs("a 10,000-digit exponent in the 9.1-3 form", kRealQuestion,
               {{"9.1-"}, {"0", 9'999}, {"3\n"}}, "0.0091"),
        sameAs("a 10,000-digit negative exponent", kRealQuestion, {{"1E-"}, {"9", 10'000}, {"\n"}},
               "0"),
        refused("a 10,000-digit positive exponent", kRealQuestion, {{"1E+"}, {"9", 10'000}, {"\n"}},
                kBadReal),
        refused("zero with a 10,000-digit positive exponent", kRealQuestion,
                {{"0D"}, {"9", 10'000}, {"\n"}}, kBadReal),
        refused("a 10,000-digit exponent on the integer", kIntegerQuestion,
                {{"2E"}, {"0", 10'000}, {"\n"}}, kBadInteger),
    };
    return answers;
}

std::vector<std::string> workedAnswers() {
    std::vector<std::string> lines;
    std::ifstream in(workedInput(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + "\n");
    }
    return lines;
}

// Writes the worked answers with answer number question replaced, piece by piece, so that
// the test process never holds a hostile answer whole.
void writeInput(const fs::path& path, std::size_t question, const std::vector<Piece>& answer,
                bool inputEnds) {
    const std::vector<std::string> worked = workedAnswers();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i + 1 < question; ++i) {
        out << worked[i];
    }
    std::string chunk;
    for (const Piece& piece : answer) {
        for (std::size_t left = piece.times; left > 0;) {
            chunk.clear();
            for (; left > 0 && chunk.size() < 64 * 1024; --left) {
                chunk += piece.text;
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    if (!inputEnds) {
        for (std::size_t i = question; i < worked.size(); ++i) {
            out << worked[i];
        }
    }
}

class HostileInput : public EndToEnd, public ::testing::WithParamInterface<HostileAnswer> {
protected:
    // Runs the input over an earlier "Results", in a directory of its own.
    ChildOutcome runOn(const fs::path& input) {
        directory_ = freshDirectory();
        writeBytes(directory_ / "Results", kEarlierReport);
        return runSepflash({.directory = directory_, .input = input});
    }
    std::string results() const { return readBytes(directory_ / "Results"); }
    std::set<std::string> entries() const { return entriesOf(directory_); }

private:
    fs::path directory_;
};

TEST_P(HostileInput, EndsInItsErrorReportOrItsPlainValueWithinBounds) {
    const HostileAnswer& c = GetParam();
    const ChildOutcome plain = runOn(workedInput());
    ASSERT_EQ(plain.exitStatus, 0);

    const fs::path hostilePath = base() / "hostile.in";
    writeInput(hostilePath, c.question, c.answer, c.inputEnds);
    const ChildOutcome run = runOn(hostilePath);
    const std::string hostileResults = results();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(entries(), std::set<std::string>{"Results"});
    EXPECT_LT(run.seconds, kSecondsBound);
    EXPECT_LT(run.peakKilobytes,
              sizeOf(c.answer) >= kTenMegabytes ? kHugeLineKilobytes : kOtherKilobytes);
    std::cout << "  " << run.seconds / plain.seconds << " times the time and "
              << static_cast<double>(run.peakKilobytes) / static_cast<double>(plain.peakKilobytes)
              << " times the peak memory of a plain run (" << run.seconds << " s, "
              << run.peakKilobytes << " kB against " << plain.seconds << " s, "
              << plain.peakKilobytes << " kB)\n";

    if (c.report.empty()) {
        const fs::path plainPath = base() / "plain.in";
        writeInput(plainPath, c.question, {{c.plainAnswer}, {"\n"}}, c.inputEnds);
        const ChildOutcome expected = runOn(plainPath);
        EXPECT_EQ(run.exitStatus, expected.exitStatus);
        EXPECT_EQ(run.output, expected.output);
        EXPECT_EQ(hostileResults, results());
    } else {
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, workedPromptsUpTo(c.question) + std::string(c.report));
        EXPECT_EQ(hostileResults, kEarlierReport);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileInput, ::testing::ValuesIn(hostileAnswers()),
                         [](const ::testing::TestParamInfo<HostileAnswer>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.what)) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                                     name += c;
                                 } else if (!name.empty() && name.back() != '_') {
                                     name += '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace sepflash::endtoend
