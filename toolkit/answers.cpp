/*
 * Reads a case's answers from a stream and gathers the warnings they raise, joins those with the
 * finished case's own warnings as plain text, and converts single answers to numbers.
 */
#include "toolkit/answers.hpp"

#include <istream>
#include <iterator>

#include "console/answer_convert.hpp"
#include "console/dialogue.hpp"
#include "run/run_case.hpp"
#include "run/warnings.hpp"
#include "toolkit/console_text.hpp"

namespace sepflash {

static_assert(kLargestAnswerMagnitude == kLargestRealAnswer);
static_assert(kResultsFileName == kReportFileName && kConsoleWarningPrefix == kWarningPrefix
                  && kConsoleNotePrefix == kNotePrefix,
              "the console program's words, as its run writes them");

FluidCase readCaseAnswers(std::istream& in, std::vector<Warning>& answerWarnings) {
    std::vector<AnswerRecord> records;
    // Runs on both ways out of the read. The qualified call is needed because the parameter
    // answerWarnings hides the function of that name.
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
        // No case is returned here, so warnings on the answers recorded before the failure reach
        // the caller only through the reference parameter.
        addWarnings();
        throw;
    }
}

std::vector<std::string> caseWarningTexts(const std::vector<Warning>& answerWarnings,
                                          const FluidCase& fluidCase) {
    std::vector<std::string> texts;
    texts.reserve(answerWarnings.size());
    for (const Warning& warning : answerWarnings) {
        texts.push_back(warning.text);
    }
    // Case warnings follow the answer warnings, each group in its own order.
    for (Warning& warning : caseWarnings(fluidCase)) {
        texts.push_back(std::move(warning.text));
    }
    return texts;
}

// Gives nullopt when toReal fails, so an answer of 0 stays distinct from unreadable text.
std::optional<float> realAnswer(std::string_view text) {
    const Read<float> read = toReal(text);
    if (!read) {
        return std::nullopt;
    }
    return read.value;
}

}  // namespace sepflash
