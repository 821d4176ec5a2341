// The public API, as an outside program uses it: only the installed header.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The code of the error report in a console transcript, or 0 when the run ended normally.
std::uint16_t reportedCode(const std::string& transcript) {
    const std::size_t at = transcript.find("Error Code");
    if (at == std::string::npos) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(transcript.substr(at + 10, 6)));
}

struct StoredCase {
    fs::path input;
    std::string answers;
    std::uint16_t code = 0;              // of the console's error report; 0: none
    std::optional<std::string> results;  // the report it leaves, when it leaves one
};

std::vector<StoredCase> storedCases() {
    std::vector<StoredCase> cases;
    std::istringstream dirs(SEPFLASH_CASE_DIRS);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const fs::path& path = entry.path();
            const bool example = path.extension() == ".case";
            if (path.extension() != ".in" && !example) {
                continue;
            }
            fs::path transcript = path;
            transcript.replace_extension(example ? ".transcript" : ".out");
            fs::path results = path;
            results.replace_extension(".results");
            cases.push_back({path, *readFile(path), reportedCode(readFile(transcript).value()),
                             readFile(results)});
        }
    }
    return cases;
}

TEST(Api, StoredCasesGiveTheirReportOrTheirErrorCode) {
    const std::vector<StoredCase> cases = storedCases();
    ASSERT_GT(cases.size(), 100u);
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.input.filename().string());
        try {
            const sepflash::FluidCase fluid = sepflash::readCase(c.answers);
            const std::string report =
                sepflash::formatResultsReport(fluid, sepflash::runSeparatorTrain(fluid));
            EXPECT_EQ(c.code, 0) << "the library ran a case that ends in an error report";
            ASSERT_TRUE(c.results.has_value());
            EXPECT_EQ(report, *c.results);
        } catch (const sepflash::FatalError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
        }
    }
}

TEST(Api, AFatalErrorCarriesTheReportsMessageCodeAndStatus) {
    try {
        static_cast<void>(sepflash::readCase("0.5\nabc\n"));
        FAIL() << "no error";
    } catch (const sepflash::FatalError& error) {
        EXPECT_STREQ(error.what(), "Data format error in file USER");
        EXPECT_EQ(error.code(), 1236);
        EXPECT_EQ(error.status(), 0x000E);
    }
    try {
        static_cast<void>(sepflash::readCase(""));
        FAIL() << "no error";
    } catch (const sepflash::FatalError& error) {
        EXPECT_EQ(error.code(), 1298);
        EXPECT_EQ(error.place().step, sepflash::FaultStep::none);
    }
    // A fault of the arithmetic says where it arose, as data and as the note's text.
    std::string answers = *readFile(fs::path(SEPFLASH_EXAMPLES_DIR) / "worked.case");
    answers.replace(answers.find("\n500\n75\n14.7\n"), 13, "\n500\n75\n0\n");
    const sepflash::Evaluation zero = sepflash::evaluate(sepflash::readCase(answers));
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error->place().step, sepflash::FaultStep::equilibriumRatios);
    EXPECT_EQ(zero.error->place().stage, 2);
    EXPECT_EQ(zero.error->context(),
              "in the equilibrium ratios of stage 2: a pressure of 0 psia or a temperature of "
              "-459.67 deg F");
}

TEST(Api, ACaseFileReadsAsItsText) {
    const fs::path worked = fs::path(SEPFLASH_EXAMPLES_DIR) / "worked.case";
    const sepflash::FluidCase fromFile = sepflash::readCaseFile(worked);
    const sepflash::FluidCase fromText = sepflash::readCase(*readFile(worked));
    EXPECT_EQ(sepflash::formatResultsReport(fromFile, sepflash::runSeparatorTrain(fromFile)),
              *readFile(fs::path(SEPFLASH_EXAMPLES_DIR) / "worked.results"));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fromFile.reservoirPressure),
              std::bit_cast<std::uint32_t>(fromText.reservoirPressure));
    // As saved by an editor that marks UTF-8.
    const sepflash::FluidCase marked = sepflash::readCase("\xEF\xBB\xBF" + *readFile(worked));
    EXPECT_EQ(sepflash::formatResultsReport(marked, sepflash::runSeparatorTrain(marked)),
              sepflash::formatResultsReport(fromText, sepflash::runSeparatorTrain(fromText)));

    // A file that is not there, or is a directory, is no case at all, not a short one.
    for (const fs::path& bad :
         {fs::path(SEPFLASH_EXAMPLES_DIR) / "no such case", fs::path(SEPFLASH_EXAMPLES_DIR)}) {
        SCOPED_TRACE(bad.string());
        EXPECT_THROW(static_cast<void>(sepflash::readCaseFile(bad)), fs::filesystem_error);
    }
    // Nor is a FIFO that nobody writes to, which is refused at once rather than waited on.
    const fs::path fifo =
        fs::temp_directory_path() / ("api-test-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(static_cast<void>(sepflash::readCaseFile(fifo)), fs::filesystem_error);
    fs::remove(fifo);
    // Nor is a line longer than any answer is read with, which is refused by its number.
    const fs::path endless =
        fs::temp_directory_path() / ("api-test-line-" + std::to_string(::getpid()));
    std::ofstream(endless).put('\n');  // then a line without end, of zero bytes: sparse
    fs::resize_file(endless, sepflash::kLongestLine + 2);
    try {
        static_cast<void>(sepflash::readCaseFile(endless));
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("line 2 is longer than 128 MiB"),
                  std::string::npos)
            << error.what();
    }
    fs::remove(endless);
}

TEST(Api, WarningsComeFromTheReaderTheCaseAndTheResult) {
    const fs::path worked = fs::path(SEPFLASH_EXAMPLES_DIR) / "worked.case";
    std::vector<sepflash::Warning> warnings;
    const sepflash::FluidCase sound = sepflash::readCase(*readFile(worked), warnings);
    const sepflash::TrainResult result = sepflash::runSeparatorTrain(sound);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(sepflash::caseWarnings(sound, &result).empty());

    std::string answers = *readFile(worked);
    answers.replace(answers.find("\n4000\n"), 6, "\n4,000\n");
    const sepflash::FluidCase four = sepflash::readCase(answers, warnings);
    EXPECT_EQ(four.reservoirPressure, 4.0f);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].text.starts_with("the answer \"4,000\" to")) << warnings[0].text;
    EXPECT_EQ(warnings[0].about, sepflash::WarningAbout::answers);
    EXPECT_EQ(warnings[0].code, sepflash::warning_code::kIgnoredValues);
    // The reservoir pressure's line, after the fractions, the heptanes plus and two stages.
    EXPECT_EQ(warnings[0].subject, "line_20");
    // Both stages above 4 psia.
    const std::vector<sepflash::Warning> above = sepflash::caseWarnings(four);
    ASSERT_EQ(above.size(), 2u);
    for (std::size_t s = 0; s < above.size(); ++s) {
        EXPECT_EQ(above[s].code, sepflash::warning_code::kStageAboveReservoir);
        EXPECT_EQ(above[s].subject, sepflash::stageSubject(s + 1, "pressure"));
    }
}

// One evaluation gives what the separate calls give, bit for bit, and holds a fault instead of
// throwing it.
TEST(Api, AnEvaluationIsTheTrainItsWarningsAndItsFiguresInOne) {
    for (const StoredCase& stored : storedCases()) {
        SCOPED_TRACE(stored.input.filename().string());
        sepflash::FluidCase fluid;
        sepflash::Wanted wanted;
        wanted.ask("stage_figures").ask("tvp");
        const sepflash::Evaluation evaluation =
            sepflash::evaluateAnswers(stored.answers, wanted, &fluid);
        if (stored.code != 0) {
            ASSERT_FALSE(evaluation.ok());
            EXPECT_EQ(evaluation.error->code(), stored.code);
            continue;
        }
        ASSERT_TRUE(evaluation.ok()) << evaluation.error->message();
        EXPECT_EQ(sepflash::formatResultsReport(fluid, evaluation.result), stored.results);
        std::vector<sepflash::Warning> warnings;
        const sepflash::FluidCase read = sepflash::readCase(stored.answers, warnings);
        const sepflash::TrainResult result = sepflash::runSeparatorTrain(read);
        for (sepflash::Warning& more : sepflash::caseWarnings(read, &result)) {
            warnings.push_back(std::move(more));
        }
        // The stage figures added to a train run apart, then the vapour pressure on its own.
        sepflash::Evaluation staged;
        staged.result = result;
        sepflash::addFigures(read, staged, sepflash::Wanted{}.ask("stage_figures"));
        warnings.insert(warnings.end(), staged.warnings.begin(), staged.warnings.end());
        const float tvp = sepflash::trueVaporPressure(result, warnings);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(evaluation.figure("true_vapor_pressure")),
                  std::bit_cast<std::uint32_t>(tvp));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(evaluation.figure("stage_1_liquid_density")),
                  std::bit_cast<std::uint32_t>(staged.figure("stage_1_liquid_density")));
        EXPECT_EQ(evaluation.warnings, warnings);
    }

    // Each warning says what it is about, in the order they arise.
    std::string answers = *readFile(fs::path(SEPFLASH_EXAMPLES_DIR) / "worked.case");
    answers.replace(answers.find("\n4000\n"), 6, "\n4,000\n");
    const sepflash::Evaluation four = sepflash::evaluateAnswers(answers);
    std::vector<sepflash::WarningAbout> about;
    for (const sepflash::Warning& warning : four.warnings) {
        about.push_back(warning.about);
    }
    using About = sepflash::WarningAbout;
    // A reservoir at 4 psia lies far below the bubble point estimate of the case's oil, which the
    // result's warnings say unasked.
    EXPECT_EQ(about, (std::vector{About::answers, About::input, About::input, About::result}));
    EXPECT_TRUE(four.warnings.back().text.starts_with("the fluid may not be a liquid"));
    EXPECT_EQ(four.warnings.back().code, sepflash::warning_code::kNotALiquid);
    EXPECT_EQ(four.warnings.back().subject, "reservoir_pressure");
    EXPECT_TRUE(std::isnan(four.figure("true_vapor_pressure"))) << "not asked for";
    EXPECT_TRUE(std::isnan(four.figure("bubble_point_pressure"))) << "not asked for";
    EXPECT_TRUE(std::isnan(four.figure("stage_1_liquid_density"))) << "not asked for";
    // Without the input's warnings, for the many evaluations of one case.
    sepflash::Wanted noInput;
    noInput.inputWarnings = false;
    const sepflash::Evaluation quiet = sepflash::evaluate(sepflash::readCase(answers), noInput);
    EXPECT_EQ(quiet.warnings, four.warningsAbout(About::result));
    // A case that cannot be read holds the reader's error, with where it failed.
    const sepflash::Evaluation unread = sepflash::evaluateAnswers("0.5\nabc\n");
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error->code(), 1236);
    EXPECT_EQ(unread.error->answerLine(), 2);
    EXPECT_EQ(unread.error->answerText(), "abc");
    EXPECT_TRUE(unread.warnings.empty());
    // The answers read before the one that failed keep their warnings, as the console run
    // shows them; readCase adds them before it throws.
    const sepflash::Evaluation cut = sepflash::evaluateAnswers("0.5,7\n0.25\nabc\n");
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error->answerLine(), 3);
    ASSERT_EQ(cut.warnings.size(), 1U);
    EXPECT_EQ(cut.warnings[0].about, About::answers);
    std::vector<sepflash::Warning> read;
    EXPECT_THROW((void)sepflash::readCase("0.5,7\n0.25\nabc\n", read), sepflash::FatalError);
    EXPECT_EQ(read, cut.warnings);
}

TEST(Api, VersionIsSemantic) {
    const std::string_view version = sepflash::version();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

// The answers of the worked case with the first stage at another pressure; pressure 0 ends in
// a division by zero, so the threads meet faults as well as results.
std::string variantAnswers(const std::string& worked, int index) {
    std::string answers = worked;
    const std::string stage = "\n500\n";
    const std::size_t at = answers.find(stage);
    const int pressure = index % 97 == 0 ? 0 : 20 + (index % 1000);
    // Appended piece by piece: g++ 12 misjudges a chain of + here with a false -Wrestrict.
    std::string replacement = "\n";
    replacement.append(std::to_string(pressure)).append("\n");
    answers.replace(at, stage.size(), replacement);
    return answers;
}

// Everything a run gives, as bytes: the report, or the error's code.
std::string outcomeOf(const std::string& answers) {
    try {
        const sepflash::FluidCase fluid = sepflash::readCase(answers);
        const sepflash::TrainResult result = sepflash::runSeparatorTrain(fluid);
        std::string outcome = sepflash::formatResultsReport(fluid, result);
        for (const sepflash::StageResult& stage : result.stages) {
            for (const float v : {stage.vaporFraction, stage.gasMoles, stage.gasGravity,
                                  stage.gasHeatingValue, stage.gasOilRatio}) {
                outcome += std::to_string(std::bit_cast<std::uint32_t>(v)) + ' ';
            }
        }
        return outcome;
    } catch (const sepflash::FatalError& error) {
        return "error " + std::to_string(error.code());
    }
}

TEST(Api, ThreadsGiveTheSameResultsAsOneThread) {
    constexpr int kCases = 1000;
    constexpr int kThreads = 8;
    const std::string worked = *readFile(fs::path(SEPFLASH_EXAMPLES_DIR) / "worked.case");
    std::vector<std::string> answers;
    std::vector<std::string> expected;
    for (int i = 0; i < kCases; ++i) {
        answers.push_back(variantAnswers(worked, i));
        expected.push_back(outcomeOf(answers.back()));
    }
    ASSERT_EQ(expected[0], "error 2100");

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread starts at its own place, so different cases run at the same time.
            for (int k = 0; k < kCases; ++k) {
                const int i = (k + (t * kCases / kThreads)) % kCases;
                if (outcomeOf(answers[static_cast<std::size_t>(i)])
                    != expected[static_cast<std::size_t>(i)]) {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
