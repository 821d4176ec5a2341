// Runs the sepflash executable on every example case of examples/, each in a fresh empty
// directory with the case file piped in, and requires the exact console transcript, the exact
// "Results", exit status 0 and nothing else left in the directory. The examples are what the
// README and the manual page show an engineer, so they must stay what the program does.
//
// An example is NAME.case (the answers), NAME.transcript (standard output) and NAME.results.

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

std::vector<std::string> listExamples() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SEPFLASH_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".case") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path examplePath(const std::string& name, const char* extension) {
    return fs::path(SEPFLASH_EXAMPLES_DIR) / (name + extension);
}

struct RunOutcome {
    std::string output;
    int status = -1;
    std::optional<std::string> results;
    std::vector<std::string> otherFiles;
};

// Runs the executable in dir with input on standard input. Standard output goes to a file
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

class Example : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sepflash-example-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        fs::create_directory(base_ / "run");
    }
    void TearDown() override { fs::remove_all(base_); }

    fs::path base_;
};

TEST_P(Example, GivesItsTranscriptAndReport) {
    const std::string& name = GetParam();
    const auto expectedTranscript = readFile(examplePath(name, ".transcript"));
    const auto expectedResults = readFile(examplePath(name, ".results"));
    ASSERT_TRUE(expectedTranscript) << name << ".transcript is missing";
    ASSERT_TRUE(expectedResults) << name << ".results is missing";

    const RunOutcome run = runIn(base_ / "run", examplePath(name, ".case"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, *expectedTranscript);
    ASSERT_TRUE(run.results) << "no Results";
    EXPECT_EQ(*run.results, *expectedResults);
    EXPECT_TRUE(run.otherFiles.empty()) << "left behind: " << run.otherFiles.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, Example, ::testing::ValuesIn(listExamples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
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
