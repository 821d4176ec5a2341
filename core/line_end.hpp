#pragma once

#include <string_view>

namespace sepflash {

// Every line the program writes, on the console and in "Results", ends in CR LF, whatever the
// system: the report and the transcripts are compared byte for byte wherever they are read.
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace sepflash
