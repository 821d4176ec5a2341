#pragma once

// The two ends of the console: answer lines come in, prompts and reports go out. The program
// puts them on its file descriptors; a C++ stream on the console would cost every run the set-up
// of the stream library and its locale, more than reading a whole case. Streams fit too (tests,
// the library's API), through StreamInput and StreamOutput.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace sepflash {

// Why a reader stopped at a line beyond kLongestLine: "line 3 is longer than 128 MiB".
std::string lineTooLong(std::size_t lineNumber);

class ConsoleInput {
public:
    virtual ~ConsoleInput() = default;
    // The next line, without its line feed, and whether a line feed ended it; false, with line
    // empty, at the end of the input, after a failed read, or at a line longer than
    // kLongestLine, which is never held whole: stop() says which.
    virtual bool readLine(std::string& line, bool& endedByLineFeed) = 0;

    enum class Stop { end, readFailed, lineTooLong };
    Stop stop() const { return stop_; }

protected:
    Stop stop_ = Stop::end;
};

// Output errors go unnoticed here: a console that cannot be written to simply shows nothing.
// An output that is the program's answer rather than its dialogue (--help, --explain) asks
// failure once flushed.
class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
    // The errno of the first write that failed, or 0.
    virtual int failure() const { return 0; }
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
    int failure() const override;

private:
    std::ostream* out_;
};

// A file descriptor, read in blocks and cut into lines here; it stays open, and whoever opened
// it closes it. Nothing else may read from it meanwhile: the block read ahead is this reader's.
class FileInput final : public ConsoleInput {
public:
    explicit FileInput(int descriptor) : descriptor_(descriptor) {}
    // With bytes already read from the descriptor, which come first.
    FileInput(int descriptor, std::string firstBytes)
        : descriptor_(descriptor), buffer_(std::move(firstBytes)) {}
    bool readLine(std::string& line, bool& endedByLineFeed) override;

private:
    int descriptor_;
    std::string buffer_;       // read, and not yet taken from ...
    std::size_t next_ = 0;     // ... here on
    std::size_t scanned_ = 0;  // where the search for the line feed goes on from
    bool ended_ = false;       // the end of the file, or a failed read, was met
};

// A file descriptor, written when flushed (and when destroyed): the bytes wait here until then,
// so that a prompt shown costs one system call, not one per piece.
class FileOutput final : public ConsoleOutput {
public:
    explicit FileOutput(int descriptor) : descriptor_(descriptor) {}
    ~FileOutput() override;
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;
    void write(std::string_view text) override { pending_.append(text); }
    void flush() override;
    int failure() const override { return failure_; }

private:
    int descriptor_;
    std::string pending_;
    int failure_ = 0;
};

// A text held in memory, read line by line in place; the text must outlive the reader.
class TextInput final : public ConsoleInput {
public:
    explicit TextInput(std::string_view text) : text_(text) {}
    bool readLine(std::string& line, bool& endedByLineFeed) override;

private:
    std::string_view text_;
    std::size_t next_ = 0;
};

// Takes everything and shows nothing: the prompts of answers read from a file.
class DiscardingOutput final : public ConsoleOutput {
public:
    void write(std::string_view /*text*/) override {}
    void flush() override {}
};

}  // namespace sepflash
