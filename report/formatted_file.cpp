#include "report/formatted_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "console/fatal_error.hpp"
#include "report/fixed_editing.hpp"

namespace sepflash {

int DiskCalls::makeTemporary(char* pathTemplate) {
    return ::mkstemp(pathTemplate);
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

// umask can only be read by setting it; the run has one thread, so nothing can create a file
// between the two calls.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file sits in the same directory as the report, so that the final rename
// cannot cross file systems; the leading dot keeps it out of ordinary listings.
std::string temporaryTemplate(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, base) + "." + path.substr(base) + "-XXXXXX";
}

// Makes the rename itself durable. The new report is already complete and in place when this
// runs, so a failure here is not reported: the earlier report is gone either way.
void syncDirectory(const std::string& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

FormattedFile::FormattedFile(DiskCalls& disk) : disk_(&disk) {}

FormattedFile::~FormattedFile() {
    discard();
}

void FormattedFile::createOrReplace(std::int32_t unit, std::string_view name) {
    if (unit == 0) {
        return;
    }
    if (isOpen()) {
        closeAndKeep();
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    unit_ = unit;
    name_ = std::string(name);

    mode_t mode = 0;
    struct stat existing {};
    if (::stat(name_.c_str(), &existing) == 0) {
        // Only a regular file can be replaced by a rename without surprising anyone, and
        // write permission is checked here because the rename itself would not need it.
        if (!S_ISREG(existing.st_mode)
            || ::faccessat(AT_FDCWD, name_.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(kCannotCreateCode);
        }
        mode = existing.st_mode & 0777;
    } else if (errno == ENOENT) {
        mode = 0666 & ~currentUmask();
    } else {
        fail(kCannotCreateCode);
    }

    // mkstemp creates the file exclusively under a name nobody can predict, so a link
    // planted in a shared directory cannot redirect the write.
    std::string path = temporaryTemplate(name_);
    const int descriptor = disk_->makeTemporary(path.data());
    if (descriptor < 0) {
        fail(kCannotCreateCode);
    }
    descriptor_ = descriptor;
    temporaryPath_ = path;
    // mkstemp made the file 0600. A file system that keeps no permission bits refuses the
    // change; the report is still worth writing, and the file is then only the narrower 0600.
    ::fchmod(descriptor_, mode);
    block_.clear();
    block_.reserve(kFileBlockSize);
    record_.clear();
    cursor_.reset();
}

void FormattedFile::beginRecord(std::string_view format) {
    expectRecord(false);
    record_.clear();
    cursor_.emplace(format);
}

void FormattedFile::putInteger(std::int32_t value) {
    const FormatItem item = nextDescriptor();
    if (item.kind != FormatItemKind::integer) {
        throw std::logic_error("an integer value for a format without an I descriptor there");
    }
    record_ += editInteger(value, item.count);
}

void FormattedFile::putReal(float value) {
    const FormatItem item = nextDescriptor();
    if (item.kind != FormatItemKind::real) {
        throw std::logic_error("a real value for a format without an F descriptor there");
    }
    record_ += editFixed(value, item.count, item.decimals);
}

void FormattedFile::endRecord() {
    expectRecord(true);
    if (placeUpToData(*cursor_, record_).kind == FormatItemKind::malformed) {
        throw std::logic_error("malformed record format");
    }
    cursor_.reset();
    if (record_.empty()) {
        record_.push_back(' ');
    }
    record_ += kLineEnd;
    place(record_);
    record_.clear();
}

void FormattedFile::writeBlankLine() {
    expectRecord(false);
    place(" ");
    place(kLineEnd);
}

void FormattedFile::closeAndKeep() {
    expectRecord(false);
    block_.push_back(kEndOfFileMark);
    writeAll(block_, kCloseFailedCode);
    block_.clear();
    if (disk_->sync(descriptor_) != 0) {
        fail(kCloseFailedCode);
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (disk_->close(descriptor) != 0) {
        fail(kCloseFailedCode);
    }
    if (disk_->rename(temporaryPath_.c_str(), name_.c_str()) != 0) {
        fail(kCloseFailedCode);
    }
    temporaryPath_.clear();
    syncDirectory(directoryOf(name_));
}

FormatItem FormattedFile::nextDescriptor() {
    expectRecord(true);
    const FormatItem item = placeUpToData(*cursor_, record_);
    if (item.kind == FormatItemKind::malformed) {
        throw std::logic_error("malformed record format");
    }
    return item;
}

void FormattedFile::expectRecord(bool wanted) const {
    if (!isOpen()) {
        throw std::logic_error("the report file is not open");
    }
    if (cursor_.has_value() != wanted) {
        throw std::logic_error(wanted ? "no record has been begun" : "a record is unfinished");
    }
}

void FormattedFile::place(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t room = kFileBlockSize - block_.size();
        const std::string_view part = bytes.substr(0, room);
        block_ += part;
        bytes.remove_prefix(part.size());
        if (block_.size() == kFileBlockSize) {
            writeAll(block_, kWriteFailedCode);
            block_.clear();
        }
    }
}

void FormattedFile::writeAll(std::string_view bytes, std::uint16_t code) {
    while (!bytes.empty()) {
        const ssize_t written = disk_->write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A file-size limit or a full disk shows as a short count and then as an error; a
        // count of 0 would never end.
        if (written <= 0) {
            fail(code);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FormattedFile::fail(std::uint16_t code) {
    discard();
    throw FatalError::io(IoErrorKind::deviceFull, name_, code);
}

void FormattedFile::discard() noexcept {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    block_.clear();
    record_.clear();
    cursor_.reset();
}

}  // namespace sepflash
