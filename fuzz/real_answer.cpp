// Any text as a real answer: toReal's short way for short mantissas must give what the text
// rebuilt for std::from_chars gives, the same value to the bit or the same fault.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/answer_convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sepflash::Read<float> fast = sepflash::toReal(text);
    const sepflash::Read<float> reference = sepflash::toRealFromDecimalText(text);
    if (fast.code() != reference.code()
        || (fast
            && std::bit_cast<std::uint32_t>(fast.value)
                   != std::bit_cast<std::uint32_t>(reference.value))) {
        std::abort();
    }
    return 0;
}
