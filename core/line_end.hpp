#pragma once

#include <string_view>

namespace sepflash {

// Every line the program writes, on the console and in "Results", ends in CR LF, whatever the
// system: the report and the transcripts are compared byte for byte wherever they are read.
inline constexpr std::string_view kLineEnd = "\r\n";

// What an editor may put before the first line of a file saved as UTF-8: skipped there, in a
// case, a list or a tests file; anywhere else those bytes are characters.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace sepflash
