#pragma once

// The inputs named on a command line: a case file or a list of them. Each must be a regular
// file or a pipe with someone writing to it; a directory, a device (/dev/zero would be read for
// ever), a socket or a FIFO that nobody writes to (which would wait for ever) is refused with
// the reason. Standard input is read whatever it is, and is not opened here.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <system_error>

namespace sepflash {

// Which file a name or descriptor leads to.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path, or leaves the file closed with problem() saying why ("Is a directory",
    // "a device, not a file").
    static InputFile open(const std::string& path);

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    const std::string& problem() const { return problem_; }
    // The same as an error code, for callers that throw the system's errors.
    std::error_code reason() const { return reason_; }
    // The bytes read from a pipe to learn whether anyone writes to it; they come before the
    // rest of what the descriptor gives.
    const std::string& firstBytes() const { return firstBytes_; }
    // For a regular file, its size; otherwise 0.
    std::size_t size() const { return size_; }
    // The file that was opened, which an open file keeps whatever its name comes to lead to.
    FileIdentity identity() const { return identity_; }

    // Reads what is left, after firstBytes, into text. Refused, with the reason in problem(),
    // when the input holds more than limit bytes (0: no limit), when a line of it is longer
    // than kLongestLine ("line 3 is longer than 128 MiB"), or when a read fails.
    bool readAll(std::string& text, std::size_t limit = 0);

private:
    int descriptor_ = -1;
    std::string problem_;
    std::error_code reason_;
    std::string firstBytes_;
    std::size_t size_ = 0;
    FileIdentity identity_;
};

}  // namespace sepflash
