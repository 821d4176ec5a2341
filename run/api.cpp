// The public API: the console's reader on a text or a file, the train, the report's bytes.

#include <cerrno>
#include <fstream>
#include <system_error>

#include <sepflash/sepflash.hpp>

#include "console/dialogue.hpp"
#include "run/warnings.hpp"

namespace sepflash {

namespace {

// The case from answers held in memory, read in place; with warnings, the answers' own are added
// there. Only an answer line that holds values it ignores gives a warning, so no other answer is
// recorded.
FluidCase readAnswers(std::string_view answers, std::vector<std::string>* warnings) {
    TextInput in(answers);
    DiscardingOutput prompts;
    ListIo console(in, prompts);
    std::vector<AnswerRecord> records;
    if (warnings != nullptr) {
        console.keepAnswers(&records, ListIo::Kept::withIgnoredValues);
    }
    FluidCase fluidCase;
    readCase(console, fluidCase);
    if (warnings != nullptr) {
        std::vector<std::string> more = answerWarnings(records);
        warnings->insert(warnings->end(), more.begin(), more.end());
    }
    return fluidCase;
}

}  // namespace

std::string_view version() {
    return SEPFLASH_VERSION;
}

FluidCase readCase(std::string_view answers) {
    return readAnswers(answers, nullptr);
}

FluidCase readCase(std::string_view answers, std::vector<std::string>& warnings) {
    return readAnswers(answers, &warnings);
}

std::vector<std::string> caseWarnings(const FluidCase& fluidCase, const TrainResult* result) {
    std::vector<std::string> warnings = inputWarnings(fluidCase);
    if (result != nullptr) {
        std::vector<std::string> more = resultWarnings(fluidCase, *result);
        warnings.insert(warnings.end(), more.begin(), more.end());
    }
    return warnings;
}

FluidCase readCaseFile(const std::filesystem::path& path) {
    // A directory opens, and only its first read fails: refuse it as a file that cannot be
    // opened, not as answers that end at once.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw std::filesystem::filesystem_error("cannot read the case file", path,
                                                std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        const int reason = errno != 0 ? errno : ENOENT;
        throw std::filesystem::filesystem_error("cannot read the case file", path,
                                                std::error_code(reason, std::generic_category()));
    }
    return readCase(in);
}

}  // namespace sepflash
