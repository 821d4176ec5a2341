#pragma once

// The lines of a report, built in memory record by record through record formats. Nothing here
// touches a file: the bytes are taken whole at the end and put in place by whoever wants them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/line_end.hpp"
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

// The same lines, each written whole through its CompiledFormat: what a RecordWriter gives for
// the format's text and the same values, which the tests and a fuzz target hold it to.
class CompiledRecordWriter {
public:
    CompiledRecordWriter() { bytes_.reserve(kReportCapacity); }

    template <int DataCount, class... Values>
    void writeRecord(const CompiledFormat<DataCount>& format, Values... values) {
        static_assert(sizeof...(Values) == DataCount, "one value per data descriptor");
        [[maybe_unused]] std::size_t i = 0;
        ((bytes_ += format.run(i), put(format.descriptor(i), values), ++i), ...);
        bytes_ += format.lastRunAndLineEnd();
    }
    void writeBlankLine() {
        bytes_.push_back(' ');
        bytes_ += kLineEnd;
    }
    // Returns every line written, then the end-of-file mark, and leaves the writer empty.
    std::string takeBytes();

private:
    // A report of ten stages holds some 2.6 kB: one allocation for the whole of it.
    static constexpr std::size_t kReportCapacity = 4096;

    // A value of the wrong kind for its descriptor throws std::logic_error, as in RecordWriter.
    void put(const FormatItem& descriptor, std::int32_t value);
    void put(const FormatItem& descriptor, float value);

    std::string bytes_;
};

}  // namespace sepflash
