#include "report/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "core/fatal_error.hpp"

namespace sepflash {

int DiskCalls::makeTemporary(char* pathTemplate) {
    // mkstemp's exclusive creation under a name nobody can predict, but with the mode every new
    // file gets, 0666 less the umask: the kernel applies the mask, so the program never reads
    // it, which would mean setting it, and a file another thread made meanwhile would escape it.
    constexpr std::string_view kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t length = std::strlen(pathTemplate);
    if (length < 6) {
        errno = EINVAL;
        return -1;
    }
    char* name = pathTemplate + length - 6;
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < 6; ++i) {
            name[i] = kNameCharacters[random() % kNameCharacters.size()];
        }
        const int descriptor = ::open(pathTemplate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

ssize_t DiskCalls::write(int descriptor, const char* data, std::size_t size) {
    return ::write(descriptor, data, size);
}

int DiskCalls::sync(int descriptor) {
    return ::fsync(descriptor);
}

int DiskCalls::syncFileSystem(int descriptor) {
    return ::syncfs(descriptor);
}

int DiskCalls::close(int descriptor) {
    return ::close(descriptor);
}

int DiskCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int DiskCalls::unlink(const char* path) {
    return ::unlink(path);
}

DiskCalls& systemDiskCalls() {
    static DiskCalls calls;
    return calls;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

OutputTarget locateOutput(const std::string& path) {
    OutputTarget target;
    target.path = path;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        target.exists = true;
        target.device = status.st_dev;
        target.inode = status.st_ino;
        if (S_ISDIR(status.st_mode)) {
            target.error = EISDIR;
        } else if (!S_ISREG(status.st_mode)) {
            target.direct = true;
            target.characterDevice = S_ISCHR(status.st_mode);
        } else if (struct stat own{}; ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
            // The rename must replace the file the link leads to, not the link.
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target.path = real;
                std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own
            } else {
                target.error = errno;
            }
        }
        return target;
    }
    if (errno != ENOENT) {
        target.error = errno;
        return target;
    }
    // Nothing there yet, but a link may name where the file is to be made, as the shell's
    // redirection takes it.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat own {};
        if (::lstat(current.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) {
            target.path = current;
            return target;
        }
        std::string text(static_cast<std::size_t>(own.st_size > 0 ? own.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            target.error = length < 0 ? errno : ENAMETOOLONG;
            return target;
        }
        text.resize(static_cast<std::size_t>(length));
        if (text.starts_with('/')) {
            current = std::move(text);
        } else {
            current = directoryOf(current).append("/").append(text);
        }
    }
    target.error = ELOOP;
    return target;
}

namespace {

// Beside the named file, so that the rename cannot cross file systems; the leading dot keeps
// it out of ordinary listings. A name near the longest a directory takes is cut, so that the
// temporary name fits too.
std::string temporaryTemplate(const std::string& path) {
    constexpr std::size_t kLongestName = 255;
    constexpr std::size_t kAdded = 8;  // "." and "-XXXXXX"
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, base) + "." + path.substr(base, kLongestName - kAdded) + "-XXXXXX";
}

// Makes the rename durable. The new file is complete and in place when this runs, so a failure
// here is not reported: the earlier file is gone either way.
void syncDirectory(const std::string& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

OutputFile::OutputFile(std::string path, DiskCalls& disk, std::size_t blockSize)
    : disk_(&disk), path_(std::move(path)), blockSize_(blockSize) {}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::open() {
    const OutputTarget target = locateOutput(path_);
    if (target.error != 0) {
        errno = target.error;
        fail(kCannotCreateCode);
    }
    block_.clear();
    block_.reserve(blockSize_);
    if (target.direct) {
        // Without waiting: a pipe that nobody reads is refused at once (ENXIO), rather than
        // holding the run until a reader comes.
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            fail(kCannotCreateCode);
        }
        descriptor_ = descriptor;
        direct_ = true;
        const int flags = ::fcntl(descriptor_, F_GETFL);
        if (flags < 0 || ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            fail(kCannotCreateCode);
        }
        return;
    }
    target_ = target.path;
    std::optional<mode_t> replacedMode;
    if (target.exists) {
        // The rename would replace a file we may not write: refuse it, as the report file does.
        struct stat existing {};
        if (::stat(target_.c_str(), &existing) != 0) {
            fail(kCannotCreateCode);
        }
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(kCannotCreateCode);
        }
        replacedMode = existing.st_mode & 0777;
    }

    // Created exclusively under a name nobody can predict, so that a link planted in a shared
    // directory cannot redirect the write.
    std::string temporary = temporaryTemplate(target_);
    const int descriptor = disk_->makeTemporary(temporary.data());
    if (descriptor < 0) {
        fail(kCannotCreateCode);
    }
    descriptor_ = descriptor;
    temporaryPath_ = std::move(temporary);
    // A replaced file keeps its permission bits. A file system without permission bits refuses
    // them; the file is still worth writing.
    if (replacedMode) {
        ::fchmod(descriptor_, *replacedMode);
    }
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::string_view part = bytes.substr(0, blockSize_ - block_.size());
        block_ += part;
        bytes.remove_prefix(part.size());
        if (block_.size() == blockSize_) {
            writeAll(block_, kWriteFailedCode);
            block_.clear();
            startWriteBack();
        }
    }
}

void OutputFile::startWriteBack() noexcept {
#ifdef __linux__
    // The commit's sync then waits for the last bytes alone, rather than for the whole file at
    // the end of the run, where nothing else goes on: for the rows of a short batch on many
    // threads it was a tenth of the run. Only a start: its failure is the sync's to report.
    if (direct_ || written_ - startedUpTo_ < kWriteBackAfter) {
        return;
    }
    ::sync_file_range(descriptor_, static_cast<off_t>(startedUpTo_),
                      static_cast<off_t>(written_ - startedUpTo_), SYNC_FILE_RANGE_WRITE);
    startedUpTo_ = written_;
#endif
}

void OutputFile::flush() {
    writeAll(block_, kWriteFailedCode);
    block_.clear();
}

void OutputFile::close(std::string_view lastBytes) {
    block_ += lastBytes;
    writeAll(block_, kCloseFailedCode);
    block_.clear();
    if (disk_->close(std::exchange(descriptor_, -1)) != 0) {
        fail(kCloseFailedCode);
    }
}

void OutputFile::putInPlace() {
    if (disk_->rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
        fail(kCloseFailedCode);
    }
    temporaryPath_.clear();
}

void OutputFile::commit(std::string_view lastBytes) {
    block_ += lastBytes;
    writeAll(block_, kCloseFailedCode);
    block_.clear();
    if (direct_) {
        // Nothing to put in place, and a pipe or a device has no disk to sync.
        if (disk_->close(std::exchange(descriptor_, -1)) != 0) {
            fail(kCloseFailedCode);
        }
        return;
    }
    if (disk_->sync(descriptor_) != 0) {
        fail(kCloseFailedCode);
    }
    const int descriptor = std::exchange(descriptor_, -1);
    if (disk_->close(descriptor) != 0) {
        fail(kCloseFailedCode);
    }
    if (disk_->rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
        fail(kCloseFailedCode);
    }
    temporaryPath_.clear();
    syncDirectory(directoryOf(target_));
}

void OutputFile::writeAll(std::string_view bytes, std::uint16_t code) {
    while (!bytes.empty()) {
        const ssize_t written = disk_->write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A full disk or a file-size limit shows as a short count and then as an error; a
        // count of 0 would never end.
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            fail(code);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        written_ += static_cast<std::size_t>(written);
    }
}

void OutputFile::fail(std::uint16_t code) {
    // A short count leaves errno as it was: a file that takes no more bytes is full.
    const int reason = errno != 0 ? errno : ENOSPC;
    discard();
    FatalError error = FatalError::io(IoErrorKind::deviceFull, path_, code);
    error.setContext(std::strerror(reason));
    throw error;
}

void OutputFile::discard() noexcept {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporaryPath_.empty()) {
        disk_->unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    block_.clear();
}

}  // namespace sepflash
