#pragma once

// A report file written line by line through record formats.
//
// The file is never written in place. createOrReplace makes a new temporary file beside the
// named one, and only closeAndKeep, once every byte is written and synced to disk, renames it
// over the named file in one step. Whatever fails before that, an earlier file of that name
// keeps its bytes and the temporary file is removed: by the failing call itself, or by the
// destructor when an exception unwinds past an unfinished file.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/output_file.hpp"
#include "report/record_format.hpp"

namespace sepflash {

// Every line ends with CR LF, and the byte 0x1A follows the last line.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kEndOfFileMark = '\x1A';

class FormattedFile {
public:
    explicit FormattedFile(DiskCalls& disk = systemDiskCalls());
    FormattedFile(const FormattedFile&) = delete;
    FormattedFile& operator=(const FormattedFile&) = delete;
    // Removes the temporary file of a report that was not closed: the named file stays as
    // it was.
    ~FormattedFile();

    // Connects the unit to the named file (trailing blanks of the name ignored) for writing
    // from its first line; unit 0 is the console and is never connected, so it does nothing.
    // An open connection is closed first as by closeAndKeep. Throws kCannotCreateCode, before
    // anything is written, when the name is a directory or another non-regular file, when an
    // existing file of that name is not writable by this process, or when no temporary file
    // can be made beside it. A replaced file's permission bits carry over; a new one gets
    // 0666 less the umask (where the file system keeps permission bits at all).
    void createOrReplace(std::int32_t unit, std::string_view name);

    // Starts a record with the format, which must outlive the record.
    void beginRecord(std::string_view format);
    // Place the texts and blanks up to the next data descriptor, which must be an I (or an F)
    // descriptor, and edit the value by it.
    void putInteger(std::int32_t value);
    void putReal(float value);
    // Places the texts and blanks up to the closing parenthesis, or up to a data descriptor
    // left without a value, and writes the record as one line; a record with no characters is
    // written as one blank.
    void endRecord();
    // Writes a line holding one blank.
    void writeBlankLine();
    // Writes the end-of-file mark and puts the file in place of the named one. Throws
    // kCloseFailedCode if the last block, the sync, the close or the rename fails; the named
    // file is then left as it was.
    void closeAndKeep();

    bool isOpen() const { return file_.has_value() && file_->isOpen(); }
    // The unit of the last connection made.
    std::int32_t unit() const { return unit_; }

    // Misuse (a call out of order, a value of the wrong kind for its descriptor, a malformed
    // format) is a fault of the program, not of the run: it throws std::logic_error.

private:
    FormatItem nextDescriptor();
    void expectRecord(bool wanted) const;
    void place(std::string_view bytes);

    DiskCalls* disk_;
    std::int32_t unit_ = 0;
    std::string name_;
    std::optional<OutputFile> file_;  // the temporary file, until it replaces the named one
    std::string record_;
    std::optional<FormatCursor> cursor_;  // set while a record is under construction
};

}  // namespace sepflash
