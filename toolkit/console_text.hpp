#pragma once

// What the console program writes besides its dialogue and its report, which the front ends that
// stand in for it (the page) write alike: the name of the report, and the prefixes of its
// warnings and notes on standard error.

#include <string_view>

namespace sepflash {

inline constexpr std::string_view kResultsFileName = "Results";
inline constexpr std::string_view kConsoleWarningPrefix = "sepflash: warning: ";
inline constexpr std::string_view kConsoleNotePrefix = "sepflash: note: ";

}  // namespace sepflash
