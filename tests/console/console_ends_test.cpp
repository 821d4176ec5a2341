// The console's line readers: a file descriptor read in blocks and a text read in place must cut
// the same lines as std::getline on a stream, the reader the console was first written on.

#include "console/console_ends.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace sepflash {
namespace {

// Comparing the flag as well as the text matters: "0.3647" and "0.3647\n" give the same
// characters, and only the flag tells them apart.
struct Line {
    std::string text;
    bool endedByLineFeed;
    bool operator==(const Line&) const = default;
};

std::vector<Line> linesOf(ConsoleInput& in) {
    std::vector<Line> lines;
    std::string text;
    bool endedByLineFeed = false;
    while (in.readLine(text, endedByLineFeed)) {
        lines.push_back({text, endedByLineFeed});
    }
    // The call that finds the end must leave no characters of the previous line in text, and a
    // further call must report the end again.
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(in.readLine(text, endedByLineFeed)) << "a line after the end";
    return lines;
}

TEST(ConsoleInput, FileAndTextReadersCutTheLinesGetlineCuts) {
    const std::string longLine(10'000, 'x');  // more than one block of the file reader
    // The explicit length 5 keeps the zero byte inside the string; built from the literal alone,
    // it would stop after "a".
    const std::string texts[] = {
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
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        std::istringstream stream(text);
        StreamInput reference(stream);
        const std::vector<Line> expected = linesOf(reference);

        TextInput inPlace(text);
        EXPECT_EQ(linesOf(inPlace), expected);

        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
        // The reader works on the descriptor, beneath the stdio buffer, so the bytes must be
        // flushed first. The offset then stands after them and has to go back to 0.
        ASSERT_EQ(std::fflush(file), 0);
        ASSERT_EQ(::lseek(::fileno(file), 0, SEEK_SET), 0);
        FileInput descriptor(::fileno(file));
        EXPECT_EQ(linesOf(descriptor), expected);
        std::fclose(file);
    }
}

TEST(ConsoleOutput, AFileWriterSendsWhatItHoldsWhenFlushedOrDestroyed) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int descriptor = ::fileno(file);
    // pread leaves the file offset alone, so looking between writes does not move where the next
    // one lands.
    const auto written = [&] {
        std::string bytes(64, '\0');
        const ssize_t count = ::pread(descriptor, bytes.data(), bytes.size(), 0);
        bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return bytes;
    };
    {
        // The inner scope destroys the writer before the last check, which shows the unflushed
        // "\r\n" arriving.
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
