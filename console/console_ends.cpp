#include "console/console_ends.hpp"

#include <sys/types.h>
#include <cstdlib>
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

FileInput::~FileInput() {
    std::free(buffer_);  // NOLINT(cppcoreguidelines-no-malloc): getline's own buffer
}

bool FileInput::readLine(std::string& line, bool& endedByLineFeed) {
    const ssize_t length = ::getline(&buffer_, &capacity_, file_);
    if (length < 0) {
        line.clear();
        return false;
    }
    auto size = static_cast<std::size_t>(length);
    endedByLineFeed = size > 0 && buffer_[size - 1] == '\n';
    if (endedByLineFeed) {
        --size;
    }
    line.assign(buffer_, size);
    return true;
}

void FileOutput::write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file_);
}

void FileOutput::flush() {
    std::fflush(file_);
}

}  // namespace sepflash
