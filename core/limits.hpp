#pragma once

// The fixed sizes of a case: every per-component array holds kComponentCount values, every
// per-stage array kMaxStages.

#include <cstdint>

namespace sepflash {

inline constexpr std::int32_t kComponentCount = 12;
inline constexpr std::int32_t kMaxStages = 10;

}  // namespace sepflash
