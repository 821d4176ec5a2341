/*
 * Builds the whole report of a fatal error as one string, then writes it in one call and flushes.
 * The stream overload wraps its stream in a StreamOutput and goes the same way, so both give the
 * same text.
 */
#include "console/error_report.hpp"

#include <array>
#include <ostream>
#include <string>

#include "core/line_end.hpp"

namespace sepflash {

namespace {

// The code right-aligned in 5 columns.
std::string codeField(std::uint16_t code) {
    // A 16-bit code has at most 5 digits, so the number of blanks cannot fall below 0; 1274 gets
    // one.
    std::string digits = std::to_string(code);
    return std::string(5 - digits.size(), ' ') + digits;
}

// The status as 4 upper-case hex digits with leading zeros.
std::string statusField(std::uint16_t status) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string field(4, '0');
    // Fills from the right, lowest 4 bits first: 14 gives E, then three zeros.
    for (std::size_t i = field.size(); i-- > 0; status = static_cast<std::uint16_t>(status >> 4)) {
        field[i] = kHexDigits[status & 0xFu];
    }
    return field;
}

std::string errorReport(const FatalError& error) {
    std::string report(kLineEnd);
    report += "? Error: ";
    report += error.message();
    report += kLineEnd;
    report += "  Error Code";
    report += codeField(error.code());
    if (error.status() != 0) {
        report += ", Status  ";
        report += statusField(error.status());
    }
    report += kLineEnd;
    return report;
}

}  // namespace

void writeErrorReport(ConsoleOutput& out, const FatalError& error) {
    out.write(errorReport(error));
    out.flush();
}

void writeErrorReport(std::ostream& out, const FatalError& error) {
    StreamOutput stream(out);
    writeErrorReport(stream, error);
}

}  // namespace sepflash
