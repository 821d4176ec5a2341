#pragma once

// The files of the front ends: a case or a list opened without waiting on what cannot be read
// (NamedInput), its lines read as the case reader reads answer lines (LineInput), an output
// replaced whole or written through (NamedOutput), and the reports of a batch put in place
// together (ReportSet), every change to the disk going through FileCalls so that a test can make
// any of them fail. They open and write files as the library's reader and report do.

#include <sys/types.h>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// The most a case file may hold. A case is a few hundred bytes; this is far above any, and keeps
// a file that is no case (a disk image, a sparse file of a gigabyte) from taking the memory of
// every thread that reads one.
inline constexpr std::size_t kLargestCaseFile = std::size_t{4} << 20;

// Which file a name or descriptor leads to.
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
};

// An input named on a command line: a case file or a list of them. It must be a regular file or
// a pipe with someone writing to it; a directory, a device (/dev/zero would be read for ever), a
// socket or a FIFO that nobody writes to is refused with the reason.
class NamedInput {
public:
    NamedInput();
    ~NamedInput();
    NamedInput(NamedInput&& other) noexcept;
    NamedInput& operator=(NamedInput&& other) noexcept;
    NamedInput(const NamedInput&) = delete;
    NamedInput& operator=(const NamedInput&) = delete;

    // Opens path, or leaves the input closed with problem() saying why ("Is a directory", "a
    // device, not a file").
    static NamedInput open(const std::string& path);

    bool isOpen() const;
    int descriptor() const;
    const std::string& problem() const;
    // The same as an error code, for callers that throw the system's errors.
    std::error_code reason() const;
    // The bytes read from a pipe to learn whether anyone writes to it; they come before the rest
    // of what the descriptor gives.
    const std::string& firstBytes() const;
    // For a regular file, its size; otherwise 0.
    std::size_t size() const;
    // The file that was opened, whatever its name comes to lead to.
    FileKey identity() const;

    // Reads what is left, after firstBytes, into text. Refused, with the reason in problem(),
    // when the input holds more than limit bytes (0: no limit), when a line of it is longer than
    // the reader takes ("line 3 is longer than 128 MiB"), or when a read fails.
    bool readAll(std::string& text, std::size_t limit = 0);

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// The lines of an input, cut as the case reader cuts answer lines: no line longer than the reader
// takes is ever held whole.
class LineInput {
public:
    // Standard input or another stream; an open NamedInput, which must outlive this, from its
    // first bytes on.
    explicit LineInput(std::istream& in);
    explicit LineInput(const NamedInput& file);
    ~LineInput();
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    // The next line, without its line feed, and whether a line feed ended it; false at the end,
    // after a failed read, or at a line too long: stop() says which.
    bool readLine(std::string& line, bool& endedByLineFeed);
    enum class Stop { end, readFailed, lineTooLong };
    Stop stop() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// Why a reader stopped at a line too long: "line 3 is longer than 128 MiB".
std::string lineTooLongProblem(std::size_t lineNumber);

// The system calls through which an output changes the disk. Each has the contract of the POSIX
// call it is named after, errno included; the defaults make them.
class FileCalls {
public:
    FileCalls() = default;
    FileCalls(const FileCalls&) = delete;
    FileCalls& operator=(const FileCalls&) = delete;
    virtual ~FileCalls() = default;
    // mkstemp, but the file gets 0666 less the umask rather than 0600.
    virtual int makeTemporary(char* pathTemplate);
    virtual ssize_t write(int descriptor, const char* data, std::size_t size);
    virtual int sync(int descriptor);            // fsync
    virtual int syncFileSystem(int descriptor);  // syncfs
    virtual int close(int descriptor);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
};

// The calls as the system makes them.
FileCalls& systemFileCalls();

// The blocks of the tools' rows and plots: few system calls for megabytes of rows.
inline constexpr std::size_t kRowBlock = 65536;
// The blocks of a report, where a full disk is met as the program meets it.
inline constexpr std::size_t kReportBlock = 512;

// An output named on a command line. A regular file, or a name not yet taken, is replaced only
// by a complete one: the bytes go to a temporary file beside it, and commit syncs it and renames
// it over the file in one step. Whatever fails before that, an earlier file of that name keeps
// its bytes and the temporary file is removed, by the failing call or by the destructor. A
// symbolic link is written through; a pipe, a terminal or a device is written directly.
//
// Failures are thrown as "Device full" FatalErrors naming the file: kCannotCreateCode from open,
// kWriteFailedCode from write, kCloseFailedCode from commit, the system's reason as context.
class NamedOutput {
public:
    explicit NamedOutput(std::string path, FileCalls& calls = systemFileCalls(),
                         std::size_t blockSize = kReportBlock);
    ~NamedOutput();
    NamedOutput(const NamedOutput&) = delete;
    NamedOutput& operator=(const NamedOutput&) = delete;

    // Makes the temporary file, or opens what is written directly; refused, before anything is
    // written, for a directory, a pipe nobody reads, a socket, a file this process may not write
    // or a directory where no temporary file can be made.
    void open();
    // Bytes go to disk in whole blocks; the rest waits for flush or commit.
    void write(std::string_view bytes);
    // Writes the bytes that wait: a reader of a pipe sees every row so far.
    void flush();
    // Writes what is left and lastBytes, syncs, closes and puts the file in place.
    void commit(std::string_view lastBytes = {});
    bool isOpen() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// The reports of a batch, put in place as a group: each written whole under a temporary name
// beside its own, the data of them all synced at once, each then renamed over its name.
class ReportSet {
public:
    explicit ReportSet(FileCalls& calls = systemFileCalls());
    ~ReportSet();
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    // Writes the report under its temporary name; throws the report file's "Device full" error
    // if it cannot, and then the set holds nothing of it. A path that is a symbolic link is
    // refused (kCannotCreateCode).
    void add(const std::string& path, std::string_view report);
    std::size_t size() const;
    // Syncs and puts in place every report added, in order, and empties the set: one slot for
    // each report, empty for those in place, the error of those that could not be.
    std::vector<std::optional<FatalError>> commit();

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace sepflash
