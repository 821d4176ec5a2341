#pragma once

// The lines of a report, built in memory record by record through record formats. Nothing here
// touches a file: the bytes are taken whole at the end and put in place by whoever wants them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/record_format.hpp"

namespace sepflash {

// The byte that follows the last line of a report.
inline constexpr char kEndOfFileMark = '\x1A';

class RecordWriter {
public:
    // Starts a record with the format, which must outlive the record.
    void beginRecord(std::string_view format);
    // Place the texts and blanks up to the next data descriptor, which must be an I (or an F)
    // descriptor, and edit the value by it.
    void putInteger(std::int32_t value);
    void putReal(float value);
    // Places the texts and blanks up to the closing parenthesis, or up to a data descriptor
    // left without a value, and ends the record's line with CR LF; a record with no characters
    // is written as one blank.
    void endRecord();
    // Writes a line holding one blank.
    void writeBlankLine();
    // Returns every line written, then the end-of-file mark, and leaves the writer empty.
    std::string takeBytes();

    // Misuse (a call out of order, a value of the wrong kind for its descriptor, a malformed
    // format) is a fault of the program, not of the run: it throws std::logic_error.

private:
    FormatItem nextDescriptor();
    void expectRecord(bool wanted) const;

    std::string bytes_;
    std::size_t recordStart_ = 0;         // where the record under construction begins in bytes_
    std::optional<FormatCursor> cursor_;  // set while a record is under construction
};

}  // namespace sepflash
