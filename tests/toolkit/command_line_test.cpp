// The one reading of a command line that every program shares.

#include "toolkit/command_line.hpp"

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace sepflash {
namespace {

// Each argument read, as "name=value" for an option with a value, "name" for one without, and
// "[text]" for an operand; then the error, if any.
std::string readAll(std::vector<std::string_view> arguments,
                    const std::vector<std::string>& valued) {
    CommandLine line(arguments, "j");
    std::string seen;
    for (CommandLine::Argument argument; line.next(argument);) {
        if (argument.operand) {
            seen += "[" + std::string(argument.text) + "] ";
            continue;
        }
        seen += std::string(argument.name);
        if (std::find(valued.begin(), valued.end(), argument.name) != valued.end()) {
            const std::optional<std::string_view> value =
                argument.name == "--out" ? line.path(argument) : line.value(argument);
            seen += value ? "=" + std::string(*value) : "=?";
        } else if (argument.ownValue) {
            seen += "(=" + std::string(*argument.ownValue) + ")";
        }
        seen += " ";
    }
    return seen + line.error();
}

TEST(CommandLine, ReadsEveryFormTheProgramsTake) {
    const std::vector<std::string> valued = {"--out", "--units", "-j"};
    struct Row {
        std::vector<std::string_view> arguments;
        std::string seen;
    };
    const Row rows[] = {
        {{"--out=x", "--out", "y"}, "--out=x --out=y "},
        {{"--units", "--out"}, "--units=--out "},  // a value may look like an option
        {{"-j8", "-j", "2", "--j=3"}, "-j=8 -j=2 --j(=3) "},
        {{"-q", "--quiet=1", "-q=1"}, "-q --quiet(=1) -q=1 "},
        {{"-", "a.case", "--", "-b.case", "--", "--out"}, "[-] [a.case] [-b.case] [--] [--out] "},
        {{"--out"}, "--out=? --out needs a value"},
        {{"--out="}, "--out=? --out needs a file name"},
        {{"--units="}, "--units= "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seen);
        EXPECT_EQ(readAll(row.arguments, valued), row.seen);
    }
}

// What the common options leave behind: the flags set, where the reading stopped, the error,
// and what the program prints before it would run.
std::string common(std::vector<std::string_view> arguments) {
    CommandLine line(arguments);
    CommonOptions options;
    std::string seen;
    for (CommandLine::Argument argument; line.next(argument);) {
        const CommonOption taken = takeCommonOption(line, argument, options);
        if (taken == CommonOption::none) {
            seen += "[" + std::string(argument.text) + "] ";
        } else if (taken == CommonOption::help) {
            seen += "stop ";
            break;
        }
    }
    seen += options.quiet ? "quiet " : "";
    seen += line.error();
    if (line.error().empty()) {
        seen += prologueText(options, "prog", "usage\n").value_or("runs");
    }
    return seen;
}

// One reading of -j for every program: digits alone, from 1 to the library's most.
TEST(CommandLine, JobsAreReadAlikeByEveryProgram) {
    struct Row {
        std::vector<std::string_view> arguments;
        std::optional<unsigned> jobs;
        std::string error;
    };
    const Row rows[] = {
        {{"-j8"}, 8, ""},
        {{"--jobs", "1024"}, 1024, ""},
        {{"--jobs=1"}, 1, ""},
        {{"-j", "0"}, std::nullopt, "-j needs a number of jobs from 1 to 1024, not '0'"},
        {{"--jobs=1025"}, std::nullopt, "--jobs needs a number of jobs from 1 to 1024, not '1025'"},
        {{"-j", "+3"}, std::nullopt, "-j needs a number of jobs from 1 to 1024, not '+3'"},
        {{"-j", "4x"}, std::nullopt, "-j needs a number of jobs from 1 to 1024, not '4x'"},
        {{"--jobs="}, std::nullopt, "--jobs needs a number of jobs from 1 to 1024, not ''"},
        {{"-j"}, std::nullopt, "-j needs a value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        CommandLine line(row.arguments, "j");
        CommandLine::Argument argument;
        ASSERT_TRUE(line.next(argument));
        ASSERT_TRUE(isJobsOption(argument.name));
        EXPECT_EQ(takeJobs(line, argument), row.jobs);
        EXPECT_EQ(line.error(), row.error);
    }
    EXPECT_EQ(jobsFromText(std::to_string(kMaxJobs)), kMaxJobs);
    EXPECT_FALSE(isJobsOption("--job"));
}

TEST(CommandLine, TheCommonOptionsAreReadAndAnsweredAlikeByEveryProgram) {
    struct Row {
        std::vector<std::string_view> arguments;
        std::string seen;
    };
    const Row rows[] = {
        {{"-q", "a.case"}, "[a.case] quiet runs"},
        {{"--quiet", "--version"}, std::string("quiet prog ").append(version()).append("\n")},
        // --help wins over --version, and stops the reading: a bad option after it is not met.
        {{"--version", "-h", "--bogus"}, "stop usage\n"},
        {{"--help=x"}, "stop --help takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"--", "-q"}, "[-q] runs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seen);
        EXPECT_EQ(common(row.arguments), row.seen);
    }
}

}  // namespace
}  // namespace sepflash
