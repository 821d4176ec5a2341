// Runs the sepflash executable on case files, each in a fresh directory with its answers piped
// in, and compares the exact bytes of standard output, the exit status and "Results".
//
// A case is NAME.in (standard input), NAME.out, NAME.status, and NAME.results (the expected
// report) or none (no report may be left, or an earlier one, NAME.before, must stay as it was).
// The examples an engineer is shown are NAME.case, NAME.transcript and NAME.results, with exit
// status 0. A failing case is run a second time over a planted "Results", which must survive
// byte for byte; no other file may be left in the directory in either run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sepflash {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct CaseFile {
    std::string name;
    fs::path input;
    fs::path output;
    fs::path stem;  // NAME without extension, for the .status, .results and .before files
};

// gtest names a failing case by its input file.
void PrintTo(const CaseFile& c, std::ostream* out) {
    *out << c.input;
}

std::vector<CaseFile> listCases() {
    std::vector<CaseFile> cases;
    std::istringstream dirs(SEPFLASH_CASE_DIRS);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!fs::is_directory(dir)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(dir)) {
            const fs::path& input = entry.path();
            const bool example = input.extension() == ".case";
            if (example || input.extension() == ".in") {
                fs::path stem = input;
                stem.replace_extension();
                fs::path output = stem;
                output += example ? ".transcript" : ".out";
                cases.push_back({stem.filename().string(), input, output, stem});
            }
        }
    }
    std::sort(cases.begin(), cases.end(),
              [](const CaseFile& a, const CaseFile& b) { return a.input < b.input; });
    return cases;
}

struct RunOutcome {
    std::string output;
    int status = -1;
    std::optional<std::string> results;
    std::vector<std::string> otherFiles;
};

// Runs the executable in dir with input on standard input; standard output goes to a file
// beside dir, so that dir holds only what the program itself leaves there.
RunOutcome runIn(const fs::path& dir, const fs::path& input) {
    const fs::path outputPath = dir.parent_path() / "stdout";
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        alarm(20);  // a run that hangs fails instead of stalling the suite
        execl(SEPFLASH_EXECUTABLE, "sepflash", static_cast<char*>(nullptr));
        _exit(127);
    }
    RunOutcome run;
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    run.output = readFile(outputPath).value_or("");
    run.results = readFile(dir / "Results");
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != "Results") {
            run.otherFiles.push_back(entry.path().filename().string());
        }
    }
    return run;
}

class Transcript : public ::testing::TestWithParam<CaseFile> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sepflash-transcript-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
    }
    void TearDown() override { fs::remove_all(base_); }

    // A fresh, empty working directory.
    fs::path freshDirectory() {
        const fs::path dir = base_ / ("run" + std::to_string(++runs_));
        fs::create_directory(dir);
        return dir;
    }

    fs::path base_;
    int runs_ = 0;
};

std::string withExtension(const fs::path& stem, const char* extension) {
    return stem.string() + extension;
}

TEST_P(Transcript, MatchesItsExpectedBytes) {
    const CaseFile& c = GetParam();
    const auto expectedOutput = readFile(c.output);
    const auto expectedStatus = readFile(withExtension(c.stem, ".status"));
    const auto expectedResults = readFile(withExtension(c.stem, ".results"));
    const auto before = readFile(withExtension(c.stem, ".before"));
    ASSERT_TRUE(expectedOutput);
    const int status = expectedStatus ? std::stoi(*expectedStatus) : 0;

    const fs::path dir = freshDirectory();
    if (before) {
        writeFile(dir / "Results", *before);
    }
    const RunOutcome run = runIn(dir, c.input);
    EXPECT_EQ(run.output, *expectedOutput);
    EXPECT_EQ(run.status, status);
    if (expectedResults) {
        ASSERT_TRUE(run.results) << "no Results";
        EXPECT_EQ(*run.results, *expectedResults);
    } else if (before) {
        EXPECT_EQ(run.results, before) << "the earlier Results was changed";
    } else {
        EXPECT_FALSE(run.results) << "a Results file was written";
    }
    EXPECT_TRUE(run.otherFiles.empty()) << "left behind: " << run.otherFiles.front();

    if (status != 0 && !before) {
        const std::string planted = "an earlier report\r\n\x1a";
        const fs::path again = freshDirectory();
        writeFile(again / "Results", planted);
        const RunOutcome rerun = runIn(again, c.input);
        EXPECT_EQ(rerun.output, *expectedOutput);
        EXPECT_EQ(rerun.results, planted) << "the earlier Results was changed";
        EXPECT_TRUE(rerun.otherFiles.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, ::testing::ValuesIn(listCases()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) {
                             std::string name = info.param.input.parent_path().filename().string()
                                                + "_" + info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) {
                                     return std::isalnum(static_cast<unsigned char>(ch)) == 0;
                                 },
                                 '_');
                             return name;
                         });

}  // namespace
}  // namespace sepflash
