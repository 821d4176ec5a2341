#pragma once

// The two ends of the console: answer lines come in, prompts and reports go out. The program
// puts them on the C library's files, which it needs anyway; a C++ stream on the console would
// cost every run the set-up of the stream library and its locale, more than reading a whole case.
// Streams fit too (tests, the library's API), through StreamInput and StreamOutput.

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace sepflash {

class ConsoleInput {
public:
    virtual ~ConsoleInput() = default;
    // The next line, without its line feed, and whether a line feed ended it; false, with line
    // empty, at the end of the input or after a failed read.
    virtual bool readLine(std::string& line, bool& endedByLineFeed) = 0;
};

// Output errors go unnoticed here: a console that cannot be written to simply shows nothing.
class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
};

class StreamInput final : public ConsoleInput {
public:
    explicit StreamInput(std::istream& in) : in_(&in) {}
    bool readLine(std::string& line, bool& endedByLineFeed) override;

private:
    std::istream* in_;
};

class StreamOutput final : public ConsoleOutput {
public:
    explicit StreamOutput(std::ostream& out) : out_(&out) {}
    void write(std::string_view text) override;
    void flush() override;

private:
    std::ostream* out_;
};

// A C file, read line by line; it stays open, and whoever opened it closes it.
class FileInput final : public ConsoleInput {
public:
    explicit FileInput(std::FILE* file) : file_(file) {}
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;
    bool readLine(std::string& line, bool& endedByLineFeed) override;

private:
    std::FILE* file_;
    char* buffer_ = nullptr;  // getline's, kept from line to line
    std::size_t capacity_ = 0;
};

class FileOutput final : public ConsoleOutput {
public:
    explicit FileOutput(std::FILE* file) : file_(file) {}
    void write(std::string_view text) override;
    void flush() override;

private:
    std::FILE* file_;
};

// Takes everything and shows nothing: the prompts of answers read from a file.
class DiscardingOutput final : public ConsoleOutput {
public:
    void write(std::string_view /*text*/) override {}
    void flush() override {}
};

}  // namespace sepflash
