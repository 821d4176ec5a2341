#include "toolkit/answers.hpp"

#include <istream>
#include <iterator>

#include "console/answer_convert.hpp"
#include "console/dialogue.hpp"
#include "run/warnings.hpp"

namespace sepflash {

static_assert(kLargestAnswerMagnitude == kLargestRealAnswer);

FluidCase readCaseAnswers(std::istream& in, std::vector<Warning>& answerWarnings) {
    std::vector<AnswerRecord> records;
    const auto addWarnings = [&] {
        std::vector<Warning> more = sepflash::answerWarnings(records);
        answerWarnings.insert(answerWarnings.end(), std::make_move_iterator(more.begin()),
                              std::make_move_iterator(more.end()));
    };
    try {
        FluidCase fluidCase = readCase(in, &records);
        addWarnings();
        return fluidCase;
    } catch (const FatalError&) {
        addWarnings();
        throw;
    }
}

std::optional<float> realAnswer(std::string_view text) {
    const Read<float> read = toReal(text);
    if (!read) {
        return std::nullopt;
    }
    return read.value;
}

}  // namespace sepflash
