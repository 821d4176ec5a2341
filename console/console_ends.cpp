#include "console/console_ends.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <istream>
#include <ostream>

#include "core/limits.hpp"

namespace sepflash {

std::string lineTooLong(std::size_t lineNumber) {
    return "line " + std::to_string(lineNumber) + " is longer than "
           + std::to_string(kLongestLine >> 20) + " MiB";
}

bool StreamInput::readLine(std::string& line, bool& endedByLineFeed) {
    // A piece at a time, so that a line is never taken past kLongestLine; the rest of such a
    // line is never taken for lines.
    std::array<char, 4096> piece{};
    line.clear();
    if (stop_ == Stop::lineTooLong) {
        return false;
    }
    bool taken = false;  // some byte of the line, or its line feed
    for (;;) {
        in_->getline(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto count = static_cast<std::size_t>(in_->gcount());
        if (in_->bad()) {
            stop_ = Stop::readFailed;
            line.clear();
            return false;
        }
        const bool ended = in_->eof();
        const bool full = in_->fail() && !ended;  // the piece is full: the line goes on
        // The count takes in the line feed, which is not stored.
        const std::size_t stored = ended || full ? count : count - 1;
        if (line.size() + stored > kLongestLine) {
            stop_ = Stop::lineTooLong;
            line.clear();
            return false;
        }
        line.append(piece.data(), stored);
        taken = taken || count > 0;
        if (full) {
            in_->clear();
            continue;
        }
        if (ended && !taken) {
            stop_ = Stop::end;
            return false;
        }
        endedByLineFeed = !ended;
        return true;
    }
}

void StreamOutput::write(std::string_view text) {
    out_->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StreamOutput::flush() {
    out_->flush();
}

int StreamOutput::failure() const {
    return out_->good() ? 0 : EIO;
}

bool FileInput::readLine(std::string& line, bool& endedByLineFeed) {
    constexpr std::size_t kBlock = 4096;
    for (;;) {
        // Each byte is searched once, so that a line of any length is read in linear time.
        const std::size_t end = buffer_.find('\n', std::max(next_, scanned_));
        if ((end == std::string::npos ? buffer_.size() : end) - next_ > kLongestLine) {
            stop_ = Stop::lineTooLong;
            ended_ = true;
            buffer_.clear();
            next_ = scanned_ = 0;
            line.clear();
            return false;
        }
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
            stop_ = Stop::readFailed;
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
    if (stop - next_ > kLongestLine) {
        stop_ = Stop::lineTooLong;
        next_ = text_.size();
        line.clear();
        return false;
    }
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
            // A console that cannot be written to shows nothing more.
            if (failure_ == 0) {
                failure_ = count < 0 ? errno : EIO;
            }
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    pending_.clear();
}

}  // namespace sepflash
