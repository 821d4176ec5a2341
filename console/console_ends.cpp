#include "console/console_ends.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>

namespace sepflash {

bool StreamInput::readLine(std::string& line, bool& endedByLineFeed) {
    if (!std::getline(*in_, line)) {
        line.clear();
        return false;
    }
    // getline stops at end of file without setting failbit when the last line has no line feed.
    endedByLineFeed = !in_->eof();
    return true;
}

void StreamOutput::write(std::string_view text) {
    out_->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StreamOutput::flush() {
    out_->flush();
}

bool FileInput::readLine(std::string& line, bool& endedByLineFeed) {
    constexpr std::size_t kBlock = 4096;
    for (;;) {
        // Each byte is searched once, so that a line of any length is read in linear time.
        const std::size_t end = buffer_.find('\n', std::max(next_, scanned_));
        if (end != std::string::npos || ended_) {
            const std::size_t stop = end != std::string::npos ? end : buffer_.size();
            if (stop == next_ && end == std::string::npos) {
                line.clear();
                return false;
            }
            line.assign(buffer_, next_, stop - next_);
            endedByLineFeed = end != std::string::npos;
            next_ = endedByLineFeed ? end + 1 : stop;
            scanned_ = next_;
            return true;
        }
        buffer_.erase(0, next_);
        next_ = 0;
        const std::size_t held = buffer_.size();
        scanned_ = held;
        buffer_.resize(held + kBlock);
        ssize_t count = 0;
        do {
            count = ::read(descriptor_, buffer_.data() + held, kBlock);
        } while (count < 0 && errno == EINTR);
        buffer_.resize(held + static_cast<std::size_t>(count > 0 ? count : 0));
        if (count < 0) {
            // A stream that fails to read gives up its unfinished line too.
            buffer_.clear();
        }
        ended_ = count <= 0;
    }
}

bool TextInput::readLine(std::string& line, bool& endedByLineFeed) {
    if (next_ == text_.size()) {
        line.clear();
        return false;
    }
    const std::size_t end = text_.find('\n', next_);
    endedByLineFeed = end != std::string_view::npos;
    const std::size_t stop = endedByLineFeed ? end : text_.size();
    line.assign(text_.substr(next_, stop - next_));
    next_ = endedByLineFeed ? end + 1 : stop;
    return true;
}

FileOutput::~FileOutput() {
    flush();
}

void FileOutput::flush() {
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t count = ::write(descriptor_, pending_.data() + done, pending_.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;  // a console that cannot be written to shows nothing more
        }
        done += static_cast<std::size_t>(count);
    }
    pending_.clear();
}

}  // namespace sepflash
