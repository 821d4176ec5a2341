// The warning codes: held to their fixture, so that a release cannot rename one silently, to
// the README's list, and to what the warnings of every reference case carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {
namespace {

// Reads in binary mode, so the bytes reach the caller unchanged, line endings included. A file
// that cannot be opened gives an empty string, not an error, so the callers' own checks have to
// notice it.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the order of kWarningCodes, because the comparisons with the fixture and the README are of
// whole vectors and so pin the order as well as the names.
std::vector<std::string> tableCodes() {
    std::vector<std::string> codes;
    for (const WarningCode& code : kWarningCodes) {
        codes.emplace_back(code.code);
    }
    return codes;
}

// The fixture's lines, without its comments.
std::vector<std::string> fixtureCodes() {
    // The path starts from the source directory set at build time, so the test does not depend on
    // the directory it is run in.
    std::istringstream in(fileText(SEPFLASH_SOURCE_DIR "/tests/run/warning_codes.txt"));
    std::vector<std::string> codes;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() != '#') {
            codes.push_back(line);
        }
    }
    return codes;
}

// The codes of the README's table of them: its rows "| `code` | meaning |".
std::vector<std::string> readmeCodes() {
    const std::string readme = fileText(SEPFLASH_SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("\n### Warning codes\n");
    EXPECT_NE(section, std::string::npos) << "the README has no list of the warning codes";
    // Stepping over the leading newline makes the heading the first line of the stream. Without
    // the heading, npos + 1 wraps to 0 and the whole README is read, so the failed expectation is
    // reported and nothing throws.
    std::istringstream in(readme.substr(section + 1));
    std::vector<std::string> codes;
    std::string line;
    // Drops the heading itself, which begins with "#" and would otherwise end the loop below
    // before its first row.
    std::getline(in, line);
    while (std::getline(in, line) && !line.starts_with("#")) {
        if (line.starts_with("| `")) {
            // The code starts at index 3, after "| `", and runs to the next backquote: in "|
            // `ab-c` | text |" that one is at 7, so 4 characters are taken. The table's head and
            // rule lines have no backquote there and are passed over.
            codes.push_back(line.substr(3, line.find('`', 3) - 3));
        }
    }
    return codes;
}

TEST(WarningCodes, AreTheFixturesAndTheReadmesInOrderAndWellFormed) {
    const std::vector<std::string> codes = tableCodes();
    EXPECT_EQ(codes, fixtureCodes()) << "a code was renamed, removed or moved: add new ones at "
                                        "the end of the fixture and never change one";
    EXPECT_EQ(codes, readmeCodes());
    std::set<std::string> seen;
    for (const WarningCode& code : kWarningCodes) {
        SCOPED_TRACE(code.code);
        EXPECT_TRUE(seen.insert(std::string(code.code)).second) << "listed twice";
        EXPECT_FALSE(code.meaning.empty());
        const std::string_view text = code.code;
        // Lower-case letters, digits and single hyphens between them: "ab-c2" passes, while "-ab",
        // "ab--c" and "Ab" fail. The test for empty comes first because front() and back() need a
        // character.
        EXPECT_TRUE(!text.empty() && text.front() != '-' && text.back() != '-'
                    && text.find("--") == std::string_view::npos
                    && text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-")
                           == std::string_view::npos);
    }
}

// A subject names a thing of the schema: a case field, a figure, a stage, a stage's figure, an
// answer line or the composition.
bool knownSubject(std::string_view subject) {
    if (subject == "composition" || findCaseField(subject) != nullptr
        || findCaseFigure(subject) != nullptr || findStageFigure(subject) != nullptr) {
        return true;
    }
    // Reads a number after the prefix and returns the position just past it, or npos if the prefix
    // or a valid number is missing. "stage_2_x" with the prefix "stage_" gives 7; "line_7" gives
    // 6, its full length.
    const auto numbered = [&subject](std::string_view prefix, int highest) {
        if (!subject.starts_with(prefix)) {
            return std::string_view::npos;
        }
        const std::size_t digits = subject.find_first_not_of("0123456789", prefix.size());
        const std::string number(subject.substr(prefix.size(), digits == std::string_view::npos
                                                                   ? std::string_view::npos
                                                                   : digits - prefix.size()));
        // Numbers count from 1 and have no leading zero. The limit of nine digits is tested before
        // std::stoi, which would throw on a value too large for an int.
        if (number.empty() || number.front() == '0' || number.size() > 9
            || std::stoi(number) > highest) {
            return std::string_view::npos;
        }
        return digits == std::string_view::npos ? subject.size() : digits;
    };
    // The number must end the subject: "line_7x" gives 6, not its length of 7, and is refused
    // here.
    if (const std::size_t end = numbered("line_", 999999999); end == subject.size()) {
        return true;
    }
    const std::size_t end = numbered("stage_", kMaxStages);
    if (end == std::string_view::npos) {
        return false;
    }
    if (end == subject.size()) {
        return true;
    }
    // The end is short of the subject's length by now, so the index is in range. The underscore is
    // required: "stage_2" run straight into a figure's name is not a subject.
    return subject[end] == '_' && findStageFigure(subject.substr(end + 1)) != nullptr;
}

TEST(WarningCodes, EveryWarningOfTheReferenceCasesHasAKnownCodeAndSubject) {
    std::map<std::string, std::string_view> meanings;
    for (const WarningCode& code : kWarningCodes) {
        meanings.emplace(code.code, code.meaning);
    }
    Wanted everything;
    for (const std::string_view word : {"stage_figures", "tvp", "vl4", "pb"}) {
        everything.ask(word);
    }
    std::set<std::string> seen;
    std::size_t cases = 0;
    std::istringstream dirs(SEPFLASH_CASE_DIRS);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string extension = entry.path().extension().string();
            // The other files beside a case hold what is expected of it and are not input.
            if (extension != ".in" && extension != ".case") {
                continue;
            }
            ++cases;
            const Evaluation evaluation = evaluateAnswers(fileText(entry.path()), everything);
            for (const Warning& warning : evaluation.warnings) {
                SCOPED_TRACE(entry.path().filename().string() + ": " + warning.text);
                EXPECT_TRUE(meanings.contains(warning.code)) << warning.code;
                EXPECT_TRUE(knownSubject(warning.subject)) << warning.subject;
                EXPECT_FALSE(warning.text.empty());
                seen.insert(warning.code);
            }
        }
    }
    // Guards against an empty pass: if the directories held no cases, the loops would check
    // nothing and report no failure.
    EXPECT_GT(cases, 100U);
    // The reference cases reach most kinds; those they do not are pinned by the warnings' own
    // tests.
    EXPECT_GE(seen.size(), 10U);
}

}  // namespace
}  // namespace sepflash
