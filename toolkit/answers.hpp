#pragma once

// A case's answers as the tools read them: the case reader on a stream, with the warnings of its
// answers, and the reader's own conversion of one answer to a single, for a front end that
// judges a number given on its command line as an answer would be judged.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// The largest magnitude a real answer may have: the largest single, plus just under half a unit
// in its last place. Every double up to it rounds to a finite single.
inline constexpr double kLargestAnswerMagnitude = 3.4028235677973362E+38;

// Reads a case from the answers on in, one a line, as the console reads them with no prompt
// shown, and no further than its last answer, so that what follows on a pipe stays there. The
// warnings of the answer lines that held more than one value go to answerWarnings, those of the
// lines before an answer that fails too; then the reader's FatalError is thrown.
FluidCase readCaseAnswers(std::istream& in, std::vector<Warning>& answerWarnings);

// The texts of the case's own warnings as a tool says them: its answers', then those of the case
// as entered.
std::vector<std::string> caseWarningTexts(const std::vector<Warning>& answerWarnings,
                                          const FluidCase& fluidCase);

// One answer as the reader took it: what a person checking a case file wants to see beside its
// question.
struct CaseAnswer {
    std::string question;         // the text of the prompt shown before it
    std::string line;             // the answer line that held the value, without its line end
    std::int64_t lineNumber = 0;  // of that line, counted from 1
    std::string value;            // the value the field holds after the read, in its shortest form
    bool null = false;            // a null value: the field kept the value it had
    // Further values on the line, which the answer does not read ("000" of "4,000"), as they
    // stand after the first; empty when the rest of the line holds only separators.
    std::string ignored;
};

// Reads a case as readCaseAnswers does, keeping every answer read in answers, those before an
// answer that fails too; then the reader's FatalError is thrown.
FluidCase readCaseAnswerByAnswer(std::istream& in, std::vector<CaseAnswer>& answers);

// The single a real answer of this text reads as, or nothing for a text the reader refuses
// ("2.5D2" gives 250, "4E38" nothing).
std::optional<float> realAnswer(std::string_view text);

}  // namespace sepflash
