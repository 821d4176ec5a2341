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

#include "report/record_format.hpp"

namespace sepflash {

// Every line ends with CR LF, and the byte 0x1A follows the last line.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kEndOfFileMark = '\x1A';

// Bytes go to disk in blocks of this size while lines are written; the last, shorter block
// goes at closing.
inline constexpr std::size_t kFileBlockSize = 512;

// Error codes of a report file; each is raised as a "Device full" error naming the file.
inline constexpr std::uint16_t kCannotCreateCode = 1003;  // nothing has been written yet
inline constexpr std::uint16_t kWriteFailedCode = 1008;   // a block while lines are written
inline constexpr std::uint16_t kCloseFailedCode = 1000;   // the last block, sync, close, rename

// The system calls through which a FormattedFile changes the disk, gathered so that a test can
// make any one of them fail as a full disk or a failing device would. Each has the contract of
// the POSIX call it is named after, errno included.
class DiskCalls {
public:
    virtual ~DiskCalls() = default;
    virtual int makeTemporary(char* pathTemplate);  // mkstemp
    virtual ssize_t write(int descriptor, const char* data, std::size_t size);
    virtual int sync(int descriptor);  // fsync
    virtual int close(int descriptor);
    virtual int rename(const char* from, const char* to);
};

// The calls as the system makes them.
DiskCalls& systemDiskCalls();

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

    bool isOpen() const { return descriptor_ >= 0; }
    // The unit of the last connection made.
    std::int32_t unit() const { return unit_; }

    // Misuse (a call out of order, a value of the wrong kind for its descriptor, a malformed
    // format) is a fault of the program, not of the run: it throws std::logic_error.

private:
    FormatItem nextDescriptor();
    void expectRecord(bool wanted) const;
    void place(std::string_view bytes);
    void writeAll(std::string_view bytes, std::uint16_t code);
    [[noreturn]] void fail(std::uint16_t code);
    void discard() noexcept;

    DiskCalls* disk_;
    std::int32_t unit_ = 0;
    std::string name_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    std::string block_;
    std::string record_;
    std::optional<FormatCursor> cursor_;  // set while a record is under construction
};

}  // namespace sepflash
