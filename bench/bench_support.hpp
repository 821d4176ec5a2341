#pragma once

// What the benchmarks share: a case read from an example file, an output stream that keeps
// nothing, a disk that only counts the bytes it is given, and a working directory of their own.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>

#include "console/dialogue.hpp"
#include "core/fluid_case.hpp"
#include "report/output_file.hpp"
#include "toolkit/files.hpp"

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
class CountingDisk : public FileCalls {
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

// The files the benchmarks write look for earlier files of their names and sync their
// directory: an empty directory of their own keeps whatever lies in the current one out of the
// figures. Makes it (named after program) and moves into it; removes it when it goes.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& program) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
            std::perror((program + ": working directory").c_str());
            return;
        }
        path_ = pattern;
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    bool made() const { return !path_.empty(); }

private:
    std::string path_;
};

}  // namespace sepflash::bench
