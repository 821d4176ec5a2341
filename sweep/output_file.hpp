#pragma once

// A file of the sweep (the CSV table, the SVG plot), replaced only by a complete one, as the
// report file is: the bytes go to a new temporary file beside the named one, and commit syncs
// it to disk and renames it over the named file in one step. Whatever fails before that, an
// earlier file of that name keeps its bytes and the temporary file is removed: by the failing
// call itself, or by the destructor when an exception unwinds past an uncommitted file.
//
// Failures are thrown as the report file's "Device full" errors naming the file, with the same
// codes: kCannotCreateCode from open, kWriteFailedCode from write, kCloseFailedCode from commit.

#include <string>
#include <string_view>

#include "report/formatted_file.hpp"

namespace sepflash {

class OutputFile {
public:
    explicit OutputFile(std::string path, DiskCalls& disk = systemDiskCalls());
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Makes the temporary file. Refused, before anything is written, when the name is a
    // directory or another non-regular file, when an existing file of that name is not writable
    // by this process, or when no temporary file can be made beside it. A replaced file's
    // permission bits carry over; a new one gets 0666 less the umask.
    void open();
    // Bytes go to disk in blocks of kFileBlockSize; the rest waits for commit.
    void write(std::string_view bytes);
    // Writes what is left, syncs, closes and renames the temporary file over the named one.
    void commit();

    const std::string& path() const { return path_; }

private:
    void writeAll(std::string_view bytes, std::uint16_t code);
    [[noreturn]] void fail(std::uint16_t code);
    void discard() noexcept;

    DiskCalls* disk_;
    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    std::string block_;
};

}  // namespace sepflash
