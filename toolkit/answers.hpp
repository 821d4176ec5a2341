#pragma once

// A case's answers as the tools read them: the case reader on a stream, with the warnings of its
// answers, and the reader's own conversion of one answer to a single, for a front end that
// judges a number given on its command line as an answer would be judged.

#include <iosfwd>
#include <optional>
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

// The single a real answer of this text reads as, or nothing for a text the reader refuses
// ("2.5D2" gives 250, "4E38" nothing).
std::optional<float> realAnswer(std::string_view text);

}  // namespace sepflash
