#pragma once

// A file that is replaced only by a complete one (the report, and the sweep tool's table and
// plot): the bytes go to a new temporary file beside the named one, and commit syncs it to disk
// and renames it over the named file in one step. Whatever fails before that, an earlier file
// of that name keeps its bytes and the temporary file is removed: by the failing call itself,
// or by the destructor when an exception unwinds past an uncommitted file.
//
// Failures are thrown as "Device full" errors naming the file: kCannotCreateCode from open,
// kWriteFailedCode from write, kCloseFailedCode from commit.

#include <string>
#include <string_view>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "core/fatal_error.hpp"

namespace sepflash {

// Bytes go to disk in blocks of this size as they are written; the last, shorter block goes at
// commit.
inline constexpr std::size_t kFileBlockSize = 512;

// The system calls through which an OutputFile changes the disk, gathered so that a test can
// make any one of them fail as a full disk or a failing device would. Each has the contract of
// the POSIX call it is named after, errno included.
class DiskCalls {
public:
    virtual ~DiskCalls() = default;
    // mkstemp, but the file gets 0666 less the umask rather than 0600.
    virtual int makeTemporary(char* pathTemplate);
    virtual ssize_t write(int descriptor, const char* data, std::size_t size);
    virtual int sync(int descriptor);  // fsync
    virtual int close(int descriptor);
    virtual int rename(const char* from, const char* to);
};

// The calls as the system makes them.
DiskCalls& systemDiskCalls();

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
    // Writes what is left, and then the last bytes, syncs, closes and renames the temporary
    // file over the named one. A failure of any of these is kCloseFailedCode.
    void commit(std::string_view lastBytes = {});

    bool isOpen() const { return descriptor_ >= 0; }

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
