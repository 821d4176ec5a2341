// Any bytes as answer lines, read into a real and then into an integer target, as the dialogue
// reads them. Every read must end in a stored value, an untouched target or one of the console's
// error codes; a stored real is finite and never below the smallest normal.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/list_io.hpp"
#include "core/fatal_error.hpp"

namespace {

bool isConsoleCode(std::uint16_t code) {
    switch (code) {
        case 1236:
        case 1274:
        case 1281:
        case 1282:
        case 1283:
        case 1298:
            return true;
        default:
            return false;
    }
}

template <class Target>
void readOne(sepflash::ListIo& console, Target untouched) {
    Target target = untouched;
    try {
        console.listRead(target);
    } catch (const sepflash::FatalError& error) {
        if (!isConsoleCode(error.code())) {
            std::abort();
        }
        if (target != untouched) {
            std::abort();  // a refused answer must not change its target
        }
        return;
    }
    if constexpr (std::is_same_v<Target, float>) {
        if (!std::isfinite(target) || (target != 0.0f && std::fabs(target) < FLT_MIN)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    sepflash::ListIo console(in, out);
    console.listWrite({std::string_view("Input mole fraction methane:")});
    readOne<float>(console, 0.125f);
    readOne<std::int32_t>(console, 7);
    return 0;
}
