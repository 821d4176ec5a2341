/*
 * Gathers characters in one fixed block and passes them to the descriptor with write, repeating
 * until no byte is left or the system refuses. overflow, xsputn and sync all empty the block
 * through drain before going on, so bytes leave in the order they came, including those large
 * enough to skip the block.
 */
#include "toolkit/checked_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/fatal_error.hpp"

namespace sepflash {

namespace {

constexpr std::size_t kBufferSize = 65536;

}  // namespace

CheckedOutputBuffer::CheckedOutputBuffer(int descriptor, std::string name)
    : descriptor_(descriptor), name_(std::move(name)), buffer_(kBufferSize, '\0') {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedOutputBuffer::~CheckedOutputBuffer() {
    // What a failed write left here is dropped: the failure was thrown and said when it
    // happened, and a destructor may not throw.
    try {
        drain();
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
}

void CheckedOutputBuffer::drain() {
    const auto held = static_cast<std::size_t>(pptr() - pbase());
    // Reset before the write, not after: when writeAll throws, the block already counts as empty,
    // so neither a later flush nor the destructor sends the same bytes again.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    writeAll(buffer_.data(), held);
}

void CheckedOutputBuffer::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so it is given as a full device. The reason is
            // copied at once, since building the error could change errno.
            const int reason = written < 0 ? errno : ENOSPC;
            FatalError error = FatalError::io(IoErrorKind::deviceFull, name_, kWriteFailedCode);
            error.setContext(std::strerror(reason));
            throw error;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type c) {
    drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize CheckedOutputBuffer::xsputn(const char* data, std::streamsize size) {
    const auto count = static_cast<std::size_t>(size);
    if (count <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, count);
        pbump(static_cast<int>(count));
        return size;
    }
    drain();
    // With 65000 bytes held, 1000 more do not fit in the 536 left: the 65000 are written and the
    // 1000 kept. A piece of 65536 bytes or more goes straight from the caller's memory.
    if (count >= buffer_.size()) {
        writeAll(data, count);
    } else {
        std::memcpy(pptr(), data, count);
        pbump(static_cast<int>(count));
    }
    return size;
}

int CheckedOutputBuffer::sync() {
    drain();
    return 0;
}

}  // namespace sepflash
