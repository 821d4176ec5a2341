#pragma once

// What the sweep and grid benchmarks share: a case read from an example file, an output stream
// that keeps nothing, and a disk that only counts the bytes it is given.

#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <streambuf>
#include <string>

#include "console/dialogue.hpp"
#include "core/fluid_case.hpp"
#include "report/output_file.hpp"

namespace sepflash::bench {

// The case of an example file, read as sepflash reads it.
inline FluidCase exampleCase(const std::string& path) {
    std::ifstream answers(path, std::ios::binary);
    return readCase(answers);
}

class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

// A disk that keeps only a count of the bytes: no file, no sync, no rename.
class CountingDisk : public DiskCalls {
public:
    int makeTemporary(char* /*pathTemplate*/) override { return kDescriptor; }
    ssize_t write(int /*descriptor*/, const char* /*data*/, std::size_t size) override {
        bytes_ += size;
        return static_cast<ssize_t>(size);
    }
    int sync(int /*descriptor*/) override { return 0; }
    int close(int /*descriptor*/) override { return 0; }
    int rename(const char* /*from*/, const char* /*to*/) override { return 0; }
    std::size_t bytes() const { return bytes_; }

private:
    // Above any open-file limit, so that no call outside the seam can reach a real file.
    static constexpr int kDescriptor = 1 << 30;
    std::size_t bytes_ = 0;
};

}  // namespace sepflash::bench
