// The console's line readers: a stream read in pieces, a file descriptor read in blocks and a
// text read in place must cut the same lines as std::getline, the reader the console was first
// written on, and stop at a line longer than the longest any input is read with.

#include "console/console_ends.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/limits.hpp"

namespace sepflash {
namespace {

// A line feed is never part of the text, so the flag is what separates "2\n" from an unterminated
// "2". The defaulted equality compares both members, which lets whole vectors of lines be compared
// at once.
struct Line {
    std::string text;
    bool endedByLineFeed;
    bool operator==(const Line&) const = default;
};

// Reads until readLine refuses, then asks once more: the end must be lasting and must leave no
// stale text behind. The stop reason is taken after that second refusal, so it has to survive it.
std::vector<Line> linesOf(ConsoleInput& in, ConsoleInput::Stop* stop = nullptr) {
    std::vector<Line> lines;
    std::string text;
    bool endedByLineFeed = false;
    while (in.readLine(text, endedByLineFeed)) {
        lines.push_back({text, endedByLineFeed});
    }
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(in.readLine(text, endedByLineFeed)) << "a line after the end";
    if (stop != nullptr) {
        *stop = in.stop();
    }
    return lines;
}

std::vector<Line> getlineLines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // getline sets eof only when it runs out of input before meeting a line feed. "a\nb"
        // therefore gives {"a", true} and {"b", false}, and "a\n" gives just {"a", true}.
        lines.push_back({line, !stream.eof()});
    }
    return lines;
}

// The three readers over the same bytes, each made afresh; why each stopped goes to stop.
using Reader = std::function<std::vector<Line>(ConsoleInput::Stop*)>;
// The lambdas hold text by reference, so the returned readers must not outlive the string passed
// in.
std::vector<std::pair<const char*, Reader>> readersOf(const std::string& text) {
    return {
        {"stream",
         [&](ConsoleInput::Stop* stop) {
             std::istringstream stream(text);
             StreamInput in(stream);
             return linesOf(in, stop);
         }},
        {"text",
         [&](ConsoleInput::Stop* stop) {
             TextInput in(text);
             return linesOf(in, stop);
         }},
        {"descriptor",
         [&](ConsoleInput::Stop* stop) {
             const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(),
                                                                        &std::fclose);
             EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
             // FileInput reads the descriptor, not the FILE, so the bytes must leave the stdio
             // buffer first. The offset is then put back to 0, as it stands at the end after
             // writing.
             EXPECT_EQ(std::fflush(file.get()), 0);
             EXPECT_EQ(::lseek(::fileno(file.get()), 0, SEEK_SET), 0);
             FileInput in(::fileno(file.get()));
             return linesOf(in, stop);
         }},
    };
}

TEST(ConsoleInput, EveryReaderCutsTheLinesGetlineCuts) {
    const std::string longLine(10'000, 'x');  // more than one block of the file reader
    std::vector<std::string> texts = {
        "",
        "0.3647",
        "0.3647\n",
        "\n\n",
        "4,000\r\n2\r\n",
        std::string("a\0b\nc", 5),
        "\x1a\n0.5",
        longLine + "\n" + longLine,
        "1\n" + longLine + "\n",
    };
    // About the stream reader's pieces of 4096 bytes, the line feed among them.
    for (const std::size_t length : {4094u, 4095u, 4096u, 4097u, 8191u}) {
        // With 4095 characters the line feed is byte 4096, and with 4096 it is byte 4097, so it
        // falls on either side of the boundary. The "2" after it shows that reading resumes at the
        // right byte.
        texts.push_back(std::string(length, 'y') + "\n2\n");
        texts.push_back(std::string(length, 'y'));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20) + " (" + std::to_string(text.size()) + " bytes)");
        const std::vector<Line> expected = getlineLines(text);
        for (const auto& [name, read] : readersOf(text)) {
            SCOPED_TRACE(name);
            ConsoleInput::Stop stop{};
            EXPECT_EQ(read(&stop), expected);
            EXPECT_EQ(stop, ConsoleInput::Stop::end);
        }
    }
}

TEST(ConsoleInput, ALineLongerThanTheLongestStopsEveryReaderThere) {
    for (const std::size_t length : {kLongestLine, kLongestLine + 1}) {
        const bool tooLong = length > kLongestLine;
        SCOPED_TRACE(length);
        // The limit counts the characters before the line feed: exactly kLongestLine still passes
        // and gives three lines. One more stops the reader after "1", and the "2" is never
        // delivered.
        const std::string text = "1\n" + std::string(length, ' ') + "\n2\n";
        for (const auto& [name, read] : readersOf(text)) {
            SCOPED_TRACE(name);
            ConsoleInput::Stop stop{};
            const std::vector<Line> lines = read(&stop);
            EXPECT_EQ(stop, tooLong ? ConsoleInput::Stop::lineTooLong : ConsoleInput::Stop::end);
            ASSERT_EQ(lines.size(), tooLong ? 1u : 3u);
            EXPECT_EQ(lines.front(), (Line{"1", true}));
            if (!tooLong) {
                EXPECT_EQ(lines[1].text.size(), kLongestLine);
            }
        }
    }
}

TEST(ConsoleOutput, AFileWriterSendsWhatItHoldsWhenFlushedOrDestroyed) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int descriptor = ::fileno(file);
    // pread leaves the file offset alone, so looking at the file between writes does not move
    // where the next write lands. An empty file or a failed read gives "".
    const auto written = [&] {
        std::string bytes(64, '\0');
        const ssize_t count = ::pread(descriptor, bytes.data(), bytes.size(), 0);
        bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return bytes;
    };
    {
        // The inner scope destroys the writer before the last check, with "\r\n" still unflushed.
        // The descriptor must stay open after that, since written() reads it again and fclose
        // closes it.
        FileOutput out(descriptor);
        out.write("Input mole fraction carbon dioxide:");
        EXPECT_EQ(written(), "");
        out.flush();
        EXPECT_EQ(written(), "Input mole fraction carbon dioxide:");
        out.write("\r\n");
    }
    EXPECT_EQ(written(), "Input mole fraction carbon dioxide:\r\n");
    std::fclose(file);
}

}  // namespace
}  // namespace sepflash
