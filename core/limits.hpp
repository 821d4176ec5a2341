#pragma once

// The fixed sizes of a case: every per-component array holds kComponentCount values, every
// per-stage array kMaxStages.

#include <cstddef>
#include <cstdint>

namespace sepflash {

inline constexpr std::int32_t kComponentCount = 12;
inline constexpr std::int32_t kMaxStages = 10;

// The longest line any input is read with: an answer, a line of a list of cases, a line of a
// tests file. A real line is a number, a path or a row, some hundred bytes; one padded with
// blanks by a generator may run to megabytes, and still reads as it stands. Beyond this, the
// line is an error naming where it stands, rather than memory taken until the system refuses
// it: a pipe or a FIFO may give a line without end.
inline constexpr std::size_t kLongestLine = std::size_t{128} << 20;

}  // namespace sepflash
