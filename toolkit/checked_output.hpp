#pragma once

// Standard output as a tool's data stream (rows, a table): every write is checked, so that a
// full disk, a closed pipe or a reader that has gone away (EPIPE) ends the work with the
// system's reason instead of leaving a truncated file behind a status of 0.

#include <streambuf>
#include <string>

namespace sepflash {

// A stream buffer on a descriptor. A write that fails throws the "Device full" FatalError of
// the name given (kWriteFailedCode, the system's reason as its context); a std::ostream on it
// passes the exception on when badbit is among its exceptions(). Written in blocks of 64 KiB
// and at each flush.
class CheckedOutputBuffer final : public std::streambuf {
public:
    CheckedOutputBuffer(int descriptor, std::string name);
    CheckedOutputBuffer(const CheckedOutputBuffer&) = delete;
    CheckedOutputBuffer& operator=(const CheckedOutputBuffer&) = delete;
    ~CheckedOutputBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    void drain();
    void writeAll(const char* data, std::size_t size);

    int descriptor_;
    std::string name_;
    std::string buffer_;
};

}  // namespace sepflash
