// The public API: the console's reader on a text or a file, the train, the report's bytes.

#include <cerrno>
#include <fstream>
#include <istream>
#include <streambuf>
#include <system_error>

#include <sepflash/sepflash.hpp>

#include "console/dialogue.hpp"
#include "run/warnings.hpp"

namespace sepflash {

namespace {

// The answers read in place, without a copy into a string stream.
class ViewBuffer : public std::streambuf {
public:
    explicit ViewBuffer(std::string_view text) {
        // The buffer is only ever read: the get area's pointers are not const by the stream's
        // design alone.
        char* begin =
            const_cast<char*>(text.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        setg(begin, begin, begin + text.size());
    }
};

}  // namespace

std::string_view version() {
    return SEPFLASH_VERSION;
}

FluidCase readCase(std::string_view answers) {
    ViewBuffer buffer(answers);
    std::istream in(&buffer);
    return readCase(in);
}

FluidCase readCase(std::string_view answers, std::vector<std::string>& warnings) {
    ViewBuffer buffer(answers);
    std::istream in(&buffer);
    std::vector<AnswerRecord> records;
    FluidCase fluidCase = readCase(in, &records);
    std::vector<std::string> more = answerWarnings(records);
    warnings.insert(warnings.end(), more.begin(), more.end());
    return fluidCase;
}

std::vector<std::string> caseWarnings(const FluidCase& fluidCase, const TrainResult* result) {
    std::vector<std::string> warnings = inputWarnings(fluidCase);
    if (result != nullptr) {
        std::vector<std::string> more = resultWarnings(*result);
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
