#include "report/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

int DiskCalls::close(int descriptor) {
    return ::close(descriptor);
}

int DiskCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

DiskCalls& systemDiskCalls() {
    static DiskCalls calls;
    return calls;
}

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Beside the named file, so that the rename cannot cross file systems; the leading dot keeps
// it out of ordinary listings.
std::string temporaryTemplate(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, base) + "." + path.substr(base) + "-XXXXXX";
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

OutputFile::OutputFile(std::string path, DiskCalls& disk) : disk_(&disk), path_(std::move(path)) {}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::open() {
    std::optional<mode_t> replacedMode;
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0) {
        // The rename would replace a file we may not write, or a directory entry that is no
        // file at all: refuse both, as the report file does.
        if (!S_ISREG(existing.st_mode)
            || ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(kCannotCreateCode);
        }
        replacedMode = existing.st_mode & 0777;
    } else if (errno != ENOENT) {
        fail(kCannotCreateCode);
    }

    // Created exclusively under a name nobody can predict, so that a link planted in a shared
    // directory cannot redirect the write.
    std::string temporary = temporaryTemplate(path_);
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
    block_.clear();
    block_.reserve(kFileBlockSize);
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::string_view part = bytes.substr(0, kFileBlockSize - block_.size());
        block_ += part;
        bytes.remove_prefix(part.size());
        if (block_.size() == kFileBlockSize) {
            writeAll(block_, kWriteFailedCode);
            block_.clear();
        }
    }
}

void OutputFile::commit(std::string_view lastBytes) {
    block_ += lastBytes;
    writeAll(block_, kCloseFailedCode);
    block_.clear();
    if (disk_->sync(descriptor_) != 0) {
        fail(kCloseFailedCode);
    }
    const int descriptor = std::exchange(descriptor_, -1);
    if (disk_->close(descriptor) != 0) {
        fail(kCloseFailedCode);
    }
    if (disk_->rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        fail(kCloseFailedCode);
    }
    temporaryPath_.clear();
    syncDirectory(directoryOf(path_));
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
            fail(code);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::fail(std::uint16_t code) {
    discard();
    throw FatalError::io(IoErrorKind::deviceFull, path_, code);
}

void OutputFile::discard() noexcept {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    block_.clear();
}

}  // namespace sepflash
