// Any single value in the widths and decimals the report uses, and a few others. The field has
// exactly w characters; it is all asterisks, or it reads back as the value rounded to d places
// (to 7 significant digits at most), with no minus sign on a zero.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/fixed_editing.hpp"

namespace {

struct Field {
    int w;
    int d;
};

constexpr Field kFields[] = {
    {8, 5}, {8, 4}, {8, 2}, {8, 1}, {6, 2}, {5, 2}, {5, 0}, {10, 2}, {12, 6}, {1, 0}, {3, 1},
};

void check(float v, int w, int d) {
    const std::string field = sepflash::formatFixedField(v, w, d);
    if (field.size() != static_cast<std::size_t>(w)) {
        std::abort();
    }
    if (field.find_first_not_of('*') == std::string::npos) {
        return;
    }
    if (!std::isfinite(v)) {
        std::abort();  // an infinity or NaN has no digits to show
    }
    char* end = nullptr;
    const double shown = std::strtod(field.c_str(), &end);
    if (*end != '\0' || field.find('.') == std::string::npos) {
        std::abort();
    }
    if (shown == 0.0 && field.find('-') != std::string::npos) {
        std::abort();  // a value that rounds to zero has no sign
    }
    // The last digit shown stands for 10^-d, or for the 7th significant digit if that comes
    // first; the field is off by at most half of that, plus the 16-digit expansion's own error.
    const double exact = static_cast<double>(v);
    double unit = std::pow(10.0, -d);
    if (exact != 0.0) {
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(exact)))) + 1;
        unit = std::fmax(unit, std::pow(10.0, exponent - 7));
    }
    const double error = std::fabs(shown - exact);
    if (error > unit * 0.5 * (1 + 1e-9) + std::fabs(exact) * 1e-15) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(float)) {
        return 0;
    }
    float v = 0;
    std::memcpy(&v, data, sizeof v);
    if (size > sizeof(float)) {
        const Field& field = kFields[data[sizeof(float)] % std::size(kFields)];
        check(v, field.w, field.d);
    } else {
        for (const Field& field : kFields) {
            check(v, field.w, field.d);
        }
    }
    return 0;
}
