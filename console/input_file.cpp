/*
 * Opens a named input for reading, decides from its file type whether it can serve, and reads it
 * whole into memory. `open` gives back either an object that owns a descriptor or a closed one
 * with the refusal in `problem_` and `reason_`. A byte taken from a pipe while probing it is kept
 * in `firstBytes_`, and `readAll` puts it ahead of what the descriptor still gives. `readAll` is
 * meant for an object that `open` left open, and it uses up `firstBytes_`.
 */
#include "console/input_file.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "console/console_ends.hpp"
#include "core/limits.hpp"

namespace sepflash {

namespace {

// Sets both forms of the refusal together. Without a text, the message of the code stands in, so
// `problem` does not stay empty, which `open` would take for success.
void refuse(std::string& problem, std::error_code& reason, std::errc code,
            std::string_view text = {}) {
    reason = std::make_error_code(code);
    problem = text.empty() ? reason.message() : std::string(text);
}

void refuseErrno(std::string& problem, std::error_code& reason, int error) {
    reason = std::error_code(error, std::generic_category());
    problem = std::strerror(error);
}

}  // namespace

InputFile::~InputFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      problem_(std::move(other.problem_)),
      reason_(other.reason_),
      firstBytes_(std::move(other.firstBytes_)),
      size_(other.size_),
      identity_(other.identity_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        problem_ = std::move(other.problem_);
        reason_ = other.reason_;
        firstBytes_ = std::move(other.firstBytes_);
        size_ = other.size_;
        identity_ = other.identity_;
    }
    return *this;
}

InputFile InputFile::open(const std::string& path) {
    InputFile file;
    // `c_str()` would end at the NUL for the system call, and a file of a shorter name would be
    // opened.
    if (path.find('\0') != std::string::npos) {
        refuse(file.problem_, file.reason_, std::errc::invalid_argument,
               "the name holds a NUL byte");
        return file;
    }
    // Without waiting: a FIFO opened for reading would otherwise wait here for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        refuseErrno(file.problem_, file.reason_, errno);
        return file;
    }
    // Owned from here on, so every later return closes it or hands it over.
    file.descriptor_ = descriptor;
    struct stat status {};
    const bool known = ::fstat(descriptor, &status) == 0;
    if (known) {
        file.identity_.device = status.st_dev;
        file.identity_.inode = status.st_ino;
    }
    if (!known) {
        refuseErrno(file.problem_, file.reason_, errno);
    } else if (S_ISDIR(status.st_mode)) {
        refuseErrno(file.problem_, file.reason_, EISDIR);
    } else if (S_ISREG(status.st_mode)) {
        file.size_ = static_cast<std::size_t>(status.st_size);
    } else if (!S_ISFIFO(status.st_mode)) {
        refuse(file.problem_, file.reason_, std::errc::invalid_argument, "not a file or a pipe");
    } else {
        // An empty pipe tells a writer that has yet to write (EAGAIN) from none at all (the
        // end at once): only the first is worth waiting for.
        int waiting = 0;
        if (::ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting == 0) {
            char first = 0;
            ssize_t count = 0;
            do {
                count = ::read(descriptor, &first, 1);
            } while (count < 0 && errno == EINTR);
            if (count == 0) {
                refuse(file.problem_, file.reason_, std::errc::broken_pipe,
                       "a pipe that nobody writes to");
            } else if (count == 1) {
                // A pipe cannot take the byte back, so it is kept for the reader.
                file.firstBytes_.assign(1, first);
            } else if (errno != EAGAIN) {
                refuseErrno(file.problem_, file.reason_, errno);
            }
        }
    }
    // A regular file never waits, so only a pipe needs its reads to wait again.
    if (file.problem_.empty() && S_ISFIFO(status.st_mode)) {
        // With O_NONBLOCK left on, a read from a pipe whose writer is slow would fail with EAGAIN
        // instead of waiting. The other flags are kept as they were.
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            refuseErrno(file.problem_, file.reason_, errno);
        }
    }
    if (!file.problem_.empty()) {
        ::close(std::exchange(file.descriptor_, -1));
    }
    return file;
}

bool InputFile::readAll(std::string& text, std::size_t limit) {
    const auto tooLarge = [&] {
        refuse(problem_, reason_, std::errc::file_too_large,
               "larger than " + std::to_string(limit >> 20) + " MiB: no case comes near that");
        return false;
    };
    // A regular file is refused by its size before anything is read. A pipe has size 0 here and is
    // caught by the count in the loop.
    if (limit != 0 && size_ > limit) {
        return tooLarge();
    }
    text = std::move(firstBytes_);
    firstBytes_.clear();
    // The line being read, by where it starts and its number: a line without end is refused
    // once it passes kLongestLine, where the rest of the input would be taken into memory.
    std::size_t scanned = 0;
    std::size_t lineStart = 0;
    std::size_t lineNumber = 1;
    // Looks only at the bytes added since the last call, and moves `lineStart` and `lineNumber` to
    // the line still open. After "ab\ncd" the number is 2, the start 3 and the open length 2.
    const auto pastLongestLine = [&] {
        for (std::size_t feed = text.find('\n', scanned); feed != std::string::npos;
             feed = text.find('\n', feed + 1)) {
            ++lineNumber;
            lineStart = feed + 1;
        }
        scanned = text.size();
        if (text.size() - lineStart <= kLongestLine) {
            return false;
        }
        refuse(problem_, reason_, std::errc::value_too_large, lineTooLong(lineNumber));
        text.clear();
        return true;
    };
    // A regular file is read in one call, and its end met in the next.
    const std::size_t block = size_ > 0 ? size_ + 1 : 65536;
    for (;;) {
        const std::size_t held = text.size();
        // Checked before each further read, so exactly `limit` bytes pass and one more is refused,
        // even if a file has grown since it was opened.
        if (limit != 0 && held > limit) {
            return tooLarge();
        }
        if (pastLongestLine()) {
            return false;
        }
        text.resize(held + block);
        ssize_t count = 0;
        do {
            count = ::read(descriptor_, text.data() + held, block);
        } while (count < 0 && errno == EINTR);
        // Drops the room that the read did not fill, so the text holds only bytes received, also
        // after a failure or at the end.
        text.resize(held + static_cast<std::size_t>(count > 0 ? count : 0));
        if (count < 0) {
            refuseErrno(problem_, reason_, errno);
            return false;
        }
        if (count == 0) {
            return !pastLongestLine();
        }
    }
}

}  // namespace sepflash
