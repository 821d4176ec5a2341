#include "console/list_io.hpp"

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fatal_error.hpp"

namespace sepflash {
namespace {

// A console on string streams: answers in, the transcript out.
struct Console {
    explicit Console(std::string answers) : in(std::move(answers)), io(in, out) {}

    // The code of the FatalError thrown by reading a real, or 0 if it read.
    std::uint16_t readCode(float& target) {
        try {
            io.listRead(target);
        } catch (const FatalError& error) {
            return error.code();
        }
        return 0;
    }

    std::istringstream in;
    std::ostringstream out;
    ListIo io;
};

TEST(ListWrite, PromptLinesEndOnlyWhenTheNextLineOrReadComes) {
    Console console("");
    console.io.listWrite({"First"});
    EXPECT_EQ(console.out.str(), "First");  // no line end before the first line of a run
    console.io.listWrite({"Second"});
    EXPECT_EQ(console.out.str(), "First\r\nSecond");
    console.io.endOpenLine();
    console.io.endOpenLine();
    EXPECT_FALSE(console.io.lineOpen());
    EXPECT_EQ(console.out.str(), "First\r\nSecond\r\n");
    console.io.listWrite({});
    console.io.listWrite({"After an empty line"});
    EXPECT_EQ(console.out.str(), "First\r\nSecond\r\n\r\nAfter an empty line");
}

TEST(ListWrite, IntegerItemsTakeThirteenCharacters) {
    struct Row {
        std::int32_t value;
        std::string shown;
    };
    const Row rows[] = {
        {1, "Input stage            1 separator pressure        (psia):"},
        {10, "Input stage           10 separator pressure        (psia):"},
        {-5, "Input stage           -5 separator pressure        (psia):"},
        {-2147483647 - 1, "Input stage  -2147483648 separator pressure        (psia):"},
    };
    for (const Row& row : rows) {
        Console console("");
        console.io.listWrite({"Input stage", row.value, " separator pressure        (psia):"});
        EXPECT_EQ(console.out.str(), row.shown);
    }
}

TEST(ListWrite, ItemsPastEightyColumnsGoOnInANewLine) {
    // Column 1 is the control blank, so 79 characters are shown per line.
    Console text("");
    text.io.listWrite({std::string(100, 'x')});
    EXPECT_EQ(text.out.str(), std::string(79, 'x') + "\r\n" + std::string(21, 'x'));

    // An integer item is never split: it moves to a new line when fewer than 13 columns remain.
    Console fits("");
    fits.io.listWrite({std::string(66, 'a'), 7});
    EXPECT_EQ(fits.out.str(), std::string(66, 'a') + std::string(12, ' ') + "7");
    Console wraps("");
    wraps.io.listWrite({std::string(67, 'a'), 7});
    EXPECT_EQ(wraps.out.str(), std::string(67, 'a') + "\r\n" + std::string(12, ' ') + "7");
}

TEST(ListRead, TheAnswerGoesOnTheLineBelowThePromptAndNothingFollowsIt) {
    Console console("0.5\n\n  \t\n0.25\n");
    float first = 0.0f;
    float second = 0.0f;
    console.io.listWrite({"Q1:"});
    console.io.listRead(first);
    console.io.listWrite({"Q2:"});
    console.io.listRead(second);  // skips the empty and blank lines without a prompt
    EXPECT_EQ(first, 0.5f);
    EXPECT_EQ(second, 0.25f);
    EXPECT_EQ(console.out.str(), "Q1:\r\nQ2:\r\n");
}

TEST(ListRead, LineEndsOfOtherSystemsAndAMissingLastLineFeed) {
    Console console("0.5\r\n\r\n16#A\r\n 2.5\r\n0.75");
    float a = 0.0f;
    std::int32_t b = 0;
    float c = 0.0f;
    float d = 0.0f;
    float e = 0.0f;
    console.io.listRead(a);
    console.io.listRead(b);
    console.io.listRead(c);
    console.io.listRead(d);
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 2.5f);
    EXPECT_EQ(d, 0.75f);
    EXPECT_EQ(console.readCode(e), kEndOfInputCode);
}

TEST(ListRead, TheEndOfTheInputStopsTheRun) {
    struct Row {
        const char* name;
        std::string answers;
        int readsBeforeTheEnd;
    };
    const Row rows[] = {
        {"empty input", "", 0},
        {"only blank lines", "\n  \n\t\n", 0},
        {"Ctrl-Z first on a line", "0.5\n\x1a\n0.25\n", 1},
        {"Ctrl-Z first after a carriage return", "\x1a\r\n", 0},
        // The characters before the Ctrl-Z are the answer; the lines after it are never read.
        {"Ctrl-Z after characters",
         "0.5\x1a"
         "0.7\n0.25\n",
         1},
        {"Ctrl-Z after blanks", "  \x1a\n0.25\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Console console(row.answers);
        float target = 0.0f;
        for (int i = 0; i < row.readsBeforeTheEnd; ++i) {
            ASSERT_EQ(console.readCode(target), 0);
            EXPECT_EQ(target, 0.5f);
        }
        try {
            console.io.listRead(target);
            ADD_FAILURE() << "read past the end";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), kEndOfInputCode);
            EXPECT_EQ(error.status(), 3);
            EXPECT_EQ(error.message(), "Operation error in file USER");
        }
    }
}

TEST(ListRead, AVeryLongLineIsReadWholeAndItsRestDiscarded) {
    const std::string longLine = std::string(5'000'000, ' ') + "0.5 " + std::string(5'000'000, 'x');
    Console console(longLine + "\n0.25\n");
    float first = 0.0f;
    float second = 0.0f;
    console.io.listRead(first);
    console.io.listRead(second);
    EXPECT_EQ(first, 0.5f);
    EXPECT_EQ(second, 0.25f);
}

// Records what had been flushed when the input was first asked for a character.
class FlushRecordingBuffer : public std::stringbuf {
public:
    std::string flushed;

protected:
    int sync() override {
        flushed = str();
        return 0;
    }
};

// Hands out the answers one character at a time, noting what had been flushed to the output
// when the first character was asked for.
class InputSeeingOutput : public std::streambuf {
public:
    InputSeeingOutput(std::string answers, const FlushRecordingBuffer& output)
        : answers_(std::move(answers)), output_(output) {}
    std::string shownAtFirstRead;
    bool asked = false;

protected:
    int_type underflow() override {
        if (!asked) {
            shownAtFirstRead = output_.flushed;
            asked = true;
        }
        if (next_ == answers_.size()) {
            return traits_type::eof();
        }
        current_ = answers_[next_++];
        setg(&current_, &current_, &current_ + 1);
        return traits_type::to_int_type(current_);
    }

private:
    std::string answers_;
    std::size_t next_ = 0;
    char current_ = 0;
    const FlushRecordingBuffer& output_;
};

TEST(ListRead, ThePromptIsFlushedBeforeTheWaitForItsAnswer) {
    FlushRecordingBuffer outputBuffer;
    InputSeeingOutput inputBuffer("3\n", outputBuffer);
    std::ostream out(&outputBuffer);
    std::istream in(&inputBuffer);
    ListIo console(in, out);
    std::int32_t count = 0;
    console.listWrite({"Input number of separators (limit 10):"});
    console.listRead(count);
    EXPECT_TRUE(inputBuffer.asked);
    EXPECT_EQ(inputBuffer.shownAtFirstRead, "Input number of separators (limit 10):\r\n");
    EXPECT_EQ(count, 3);
}

TEST(ListRead, AFailedOutputStreamGoesUnnoticed) {
    std::istringstream in("0.5\n");
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    ListIo console(in, out);
    float target = 0.0f;
    console.listWrite({"Q:"});
    console.listRead(target);
    console.endOpenLine();
    EXPECT_EQ(target, 0.5f);
    EXPECT_EQ(out.str(), "");
}

TEST(ListRead, AByteOrderMarkIsSkippedOnlyAtTheStartOfTheInput) {
    // An editor saving UTF-8 may put EF BB BF before the first answer.
    Console marked(
        "\xEF\xBB\xBF"
        "0.25\n0.5\n");
    float first = 0.0f;
    float second = 0.0f;
    EXPECT_EQ(marked.readCode(first), 0);
    EXPECT_EQ(first, 0.25f);
    EXPECT_EQ(marked.readCode(second), 0);
    // Alone on the first line it leaves a blank line, which is skipped.
    Console alone("\xEF\xBB\xBF\n7\n");
    EXPECT_EQ(alone.readCode(first), 0);
    EXPECT_EQ(first, 7.0f);
    // Anywhere else the bytes are characters, and no number.
    Console later(
        "0.25\n\xEF\xBB\xBF"
        "0.5\n");
    EXPECT_EQ(later.readCode(first), 0);
    EXPECT_EQ(later.readCode(second), 1236);
}

TEST(ListRead, EachAnswerIsRecordedWithItsQuestionAndWhatWasIgnored) {
    Console console("4,000\n\n  ,\n2*3 rest / comment\n0.5 / 9\n");
    std::vector<AnswerRecord> log;
    console.io.keepAnswers(&log);
    float pressure = 0.0f;
    float kept = 1.5f;
    std::int32_t count = 0;
    float last = 0.0f;
    console.io.listWrite({"Input reservoir pressure (psia):"});
    console.io.listRead(pressure);
    console.io.listWrite({"Input stage", 2, " pressure:"});
    console.io.listRead(kept);
    console.io.listRead(count);
    console.io.listRead(last);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].question, "Input reservoir pressure (psia):");
    EXPECT_EQ(log[0].line, "4,000");
    EXPECT_EQ(log[0].value, "4");
    EXPECT_EQ(log[0].ignored, "000");
    EXPECT_EQ(log[1].question, "Input stage            2 pressure:");
    EXPECT_TRUE(log[1].null);
    EXPECT_EQ(log[1].value, "1.5");
    EXPECT_EQ(log[1].ignored, "");
    EXPECT_EQ(log[2].value, "3");
    EXPECT_EQ(log[2].ignored, "rest / comment");
    EXPECT_EQ(log[3].ignored, "");  // after a slash the rest is a comment
}

}  // namespace
}  // namespace sepflash
