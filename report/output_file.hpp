#pragma once

// An output named on a command line (the report, the tools' tables, plots and rows). A regular
// file, or a name not yet taken, is replaced only by a complete one: the bytes go to a new
// temporary file beside it, and commit syncs it to disk and renames it over the file in one
// step. Whatever fails before that, an earlier file of that name keeps its bytes and the
// temporary file is removed: by the failing call itself, or by the destructor when an exception
// unwinds past an uncommitted file. A symbolic link is written through: the file it leads to is
// the one replaced, and the link stays. Anything else that takes bytes (a pipe, a terminal, a
// device such as /dev/null) is written directly, since it cannot be replaced and holds nothing
// to keep.
//
// Failures are thrown as "Device full" errors naming the file: kCannotCreateCode from open,
// kWriteFailedCode from write, kCloseFailedCode from commit. The error's context is the
// system's reason ("No space left on device").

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
// The blocks of the tools' rows and plots, which no format ties to a size: few system calls for
// megabytes of rows.
inline constexpr std::size_t kRowBlockSize = 65536;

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
    // syncfs: the data of every file of the descriptor's file system, written at once.
    virtual int syncFileSystem(int descriptor);
    virtual int close(int descriptor);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
};

// The calls as the system makes them.
DiskCalls& systemDiskCalls();

// Where the bytes of an output named path go, worked out before anything is written.
struct OutputTarget {
    // The file replaced, with every symbolic link followed (a link that leads nowhere yet
    // leads to the file it names); for a pipe or a device, path as given.
    std::string path;
    bool exists = false;  // and then its device and inode
    dev_t device = 0;
    ino_t inode = 0;
    bool direct = false;           // a pipe, a terminal or a device: written, not replaced
    bool characterDevice = false;  // /dev/null and the like, which may take several outputs
    int error = 0;                 // errno of the first call that failed; 0 when the rest holds
};

OutputTarget locateOutput(const std::string& path);

// The directory of a path ("." for a bare name).
std::string directoryOf(const std::string& path);

class OutputFile {
public:
    // blockSize: the bytes handed to the system at a time; a report's blocks are
    // kFileBlockSize, where a full disk is met.
    explicit OutputFile(std::string path, DiskCalls& disk = systemDiskCalls(),
                        std::size_t blockSize = kFileBlockSize);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Makes the temporary file, or opens what is written directly. Refused, before anything is
    // written, when the name is a directory, a pipe nobody reads, or a socket, when an existing
    // file of that name is not writable by this process, or when no temporary file can be made
    // beside it. A replaced file's permission bits carry over; a new one gets 0666 less the
    // umask.
    void open();
    // Bytes go to disk in whole blocks; the rest waits for flush or commit.
    void write(std::string_view bytes);
    // Writes the bytes that wait: a reader of a pipe sees every row so far.
    void flush();
    // Writes what is left, and then the last bytes, syncs, closes and renames the temporary
    // file over the named one. A failure of any of these is kCloseFailedCode.
    void commit(std::string_view lastBytes = {});

    // A commit in two steps, for files put in place as a group: close writes what is left and
    // the last bytes and closes the temporary file, unsynced; once the data of the group is
    // synced, putInPlace renames it over the named one. Not for a file written directly.
    void close(std::string_view lastBytes = {});
    void putInPlace();
    // The temporary file, while there is one.
    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& targetPath() const { return target_; }

    bool isOpen() const { return descriptor_ >= 0; }

private:
    void writeAll(std::string_view bytes, std::uint16_t code);
    // Has the system start writing what was written since the last start, once that is
    // kWriteBackAfter bytes or more, without waiting for it.
    void startWriteBack() noexcept;
    [[noreturn]] void fail(std::uint16_t code);
    void discard() noexcept;

    DiskCalls* disk_;
    std::string path_;
    std::string target_;  // the file replaced: the path with its symbolic links followed
    std::string temporaryPath_;
    int descriptor_ = -1;
    bool direct_ = false;
    std::size_t blockSize_;
    std::string block_;
    std::size_t written_ = 0;      // bytes the file has taken
    std::size_t startedUpTo_ = 0;  // where the write-back last started
    static constexpr std::size_t kWriteBackAfter = std::size_t{256} << 10;
};

}  // namespace sepflash
