#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/answer_convert.hpp"
#include "console/answer_scanner.hpp"
#include "console/list_io.hpp"
#include "core/fatal_error.hpp"

namespace sepflash {
namespace {

enum class Target { real, integer };
enum class Outcome { stored, untouched, refused };

// One answer line, the type of its target and what reading it must do.
struct ReaderCase {
    std::string_view answer;
    Target target;
    Outcome outcome;
    float real = 0.0f;
    std::int32_t integer = 0;
    std::uint16_t code = 0;
};

constexpr ReaderCase real(std::string_view answer, float value) {
    return {answer, Target::real, Outcome::stored, value};
}
constexpr ReaderCase integer(std::string_view answer, std::int32_t value) {
    return {answer, Target::integer, Outcome::stored, 0.0f, value};
}
constexpr ReaderCase untouched(std::string_view answer, Target target) {
    return {answer, target, Outcome::untouched};
}
constexpr ReaderCase refused(std::string_view answer, Target target, std::uint16_t code) {
    return {answer, target, Outcome::refused, 0.0f, 0, code};
}

constexpr Target kReal = Target::real;
constexpr Target kInteger = Target::integer;

// What a target holds before the read, to tell "left unchanged" from "stored 0".
constexpr float kRealBefore = 7.25f;
constexpr std::int32_t kIntegerBefore = 77;

constexpr ReaderCase kCases[] = {
    // Plain reals: the mantissa forms, signs, both exponent letters in both cases.
    real("0.25", 0.25f),
    real("5.", 5.0f),
    real(".5", 0.5f),
    real("5", 5.0f),
    real("-2.5", -2.5f),
    real("+.75", 0.75f),
    real("2.5D2", 250.0f),
    real("2.5e2", 250.0f),
    real("2.5d+2", 250.0f),
    real("25E-1", 2.5f),
    real("0.1", 0.1f),
    // Only the first value counts; blanks and tabs before it are skipped.
    real("0.5,0.25", 0.5f),
    real("1,5", 1.0f),
    real("0.5 0.25", 0.5f),
    real(" \t 0.5\tpsia", 0.5f),
    real("0.5/", 0.5f),
    // A minus sign after the first character starts the exponent; a plus sign does not.
    real("1.5-3", 1.5e-3f),
    real("-1.5-3", -1.5e-3f),
    refused("1.5+3", kReal, 1236),
    refused("--5", kReal, 1236),
    refused("1.5E-3-2", kReal, 1236),
    // Range: refused above the largest single plus just under half an ulp; flushed to 0 below
    // the smallest normal, whichever the sign.
    real("3.4028235677973362E+38", FLT_MAX),
    real("-3.4028235677973362E+38", -FLT_MAX),
    refused("3.4028235677973366E+38", kReal, 1236),
    refused("4E38", kReal, 1236),
    refused("1E309", kReal, 1236),
    real("1.17549435E-38", FLT_MIN),
    real("1.1754942E-38", 0.0f),
    real("1E-40", 0.0f),
    real("-1E-40", 0.0f),
    real("1E-400", 0.0f),
    // The combined exponent limit holds for zero mantissas too.
    real("0E400", 0.0f),
    refused("0E401", kReal, 1236),
    real("0.0E401", 0.0f),
    // Rounding of the decimal value to single: to nearest, ties to even.
    real("1.000000059604644775390625", 1.0f),
    real("1.000000178813934326171875", 1.0000002384185791f),
    // Above the tie of 1 and 1 + 2^-23, but its nearest double is the tie itself.
    real("1.0000000596046448", 1.0f),
    // What the real grammar refuses.
    refused(".", kReal, 1236),
    refused("+", kReal, 1236),
    refused("E5", kReal, 1236),
    refused("1..2", kReal, 1236),
    refused("1.2.3", kReal, 1236),
    refused("1E", kReal, 1236),
    refused("2.5D+", kReal, 1236),
    refused("one", kReal, 1236),
    refused("6.d1x", kReal, 1236),
    refused("0x10", kReal, 1236),
    refused("5$", kReal, 1236),
    refused("1'5", kReal, 1236),
    // Null values and the slash leave the target as it was.
    untouched(",", kReal),
    untouched("  ,0.5", kReal),
    untouched("/", kReal),
    untouched("/ 9", kReal),
    untouched("3*", kReal),
    untouched("3*,5", kReal),
    untouched("2* 5", kReal),
    untouched(",", kInteger),
    untouched("4*/", kInteger),
    // Repeat counts: read by the integer rules, checked when the asterisk is met, then dropped.
    real("2*0.7", 0.7f),
    real("0*5", 5.0f),
    real("-2*5", 5.0f),
    real("+*5", 5.0f),
    real("16#A*1.5", 1.5f),
    real("2*(1.5 )", 1.5f),
    integer("2*'3'", 3),
    integer("2*4", 4),
    refused("2*3*4", kReal, 1282),
    refused("2*x*4", kReal, 1282),
    refused("x*3*4", kReal, 1283),
    refused("*5", kReal, 1283),
    refused("2.5*1", kReal, 1283),
    refused("99999999999*1", kReal, 1283),
    refused("(1*2)", kReal, 1281),
    refused("2*(1*2)", kReal, 1281),
    refused("(1*2)", kInteger, 1281),
    // Quoted texts: refused for a real even when the asterisk inside would be an error elsewhere.
    refused("'0.5'", kReal, 1283),
    refused("2*'0.5'", kReal, 1283),
    refused("'1*2'", kReal, 1283),
    integer("'3'", 3),
    integer("'-2#11'junk", -3),
    refused("'it''s'", kInteger, 1274),
    // Parenthesised values: blanks and tabs inside dropped, commas kept, the rest discarded.
    real("(1.38-\t2 )", 0.0138f),
    real("( 1481.00)", 1481.0f),
    real("(1.5)junk", 1.5f),
    real("(2.5", 2.5f),
    refused("(1,2)", kReal, 1236),
    refused("()", kReal, 1236),
    integer("(1 0)", 10),
    integer("()", 0),
    refused("(1,2)", kInteger, 1274),
    // Integers: decimal or b#digits, letters as digits 10 to 35, the sign applied last.
    integer("3", 3),
    integer("-3", -3),
    integer("+11", 11),
    integer("16#A", 10),
    integer("#A", 10),
    integer("#a", 10),
    integer("0#1F", 31),
    integer("0016#b", 11),
    integer("36#z", 35),
    integer("2#101", 5),
    integer("-2#101", -5),
    integer("1#000", 0),
    integer("2147483647", 2147483647),
    integer("-2147483647", -2147483647),
    integer("16#7FFFFFFF", 2147483647),
    // A lone sign, an empty text and a radix prefix without digits give 0.
    integer("+", 0),
    integer("-", 0),
    integer("16#", 0),
    integer("#", 0),
    integer("''", 0),
    // What the integer grammar refuses.
    refused("3.0", kInteger, 1274),
    refused("3.5", kInteger, 1274),
    refused("3E0", kInteger, 1274),
    refused("2#2", kInteger, 1274),
    refused("37#1", kInteger, 1274),
    refused("A#1", kInteger, 1274),
    refused("2#1#1", kInteger, 1274),
    refused("16#-A", kInteger, 1274),
    refused("1-2", kInteger, 1274),
    refused("2147483648", kInteger, 1274),
    refused("-2147483648", kInteger, 1274),
    refused("16#80000000", kInteger, 1274),
    refused("99999999999999999999", kInteger, 1274),
};

std::string bitsOf(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%a (0x%08X)", static_cast<double>(value),
                  std::bit_cast<std::uint32_t>(value));
    return text;
}

// Control characters shown as \t, so a failure names the answer legibly.
std::string visible(std::string_view answer) {
    std::string shown;
    for (const char c : answer) {
        shown += c == '\t' ? std::string("\\t") : std::string(1, c);
    }
    return shown;
}

TEST(AnswerReader, EachAnswerStoresItsValueLeavesTheTargetOrGivesItsCode) {
    for (const ReaderCase& c : kCases) {
        SCOPED_TRACE("answer \"" + visible(c.answer) + "\"");
        std::istringstream in(std::string(c.answer) + "\n");
        std::ostringstream out;
        ListIo console(in, out);
        float realTarget = kRealBefore;
        std::int32_t integerTarget = kIntegerBefore;
        std::uint16_t code = 0;
        try {
            if (c.target == Target::real) {
                console.listRead(realTarget);
            } else {
                console.listRead(integerTarget);
            }
        } catch (const FatalError& error) {
            code = error.code();
        }
        switch (c.outcome) {
            case Outcome::stored:
                EXPECT_EQ(code, 0);
                if (c.target == Target::real) {
                    EXPECT_EQ(bitsOf(realTarget), bitsOf(c.real));
                } else {
                    EXPECT_EQ(integerTarget, c.integer);
                }
                break;
            case Outcome::untouched:
                EXPECT_EQ(code, 0);
                EXPECT_EQ(bitsOf(realTarget), bitsOf(kRealBefore));
                EXPECT_EQ(integerTarget, kIntegerBefore);
                break;
            case Outcome::refused:
                EXPECT_EQ(code, c.code);
                EXPECT_EQ(bitsOf(realTarget), bitsOf(kRealBefore));
                EXPECT_EQ(integerTarget, kIntegerBefore);
                break;
        }
    }
}

TEST(AnswerReader, RefusalsNameTheirKindAndTheConsole) {
    struct Row {
        std::string_view answer;
        std::uint16_t status;
        std::string_view message;
    };
    const Row rows[] = {
        {"abc", 14, "Data format error in file USER"},
        {"'0.5'", 17, "List directed error in file USER"},
        {"2*3*4", 17, "List directed error in file USER"},
        {"(1*2)", 17, "List directed error in file USER"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        std::istringstream in{std::string(row.answer)};
        std::ostringstream out;
        ListIo console(in, out);
        float target = 0.0f;
        try {
            console.listRead(target);
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.status(), row.status);
            EXPECT_EQ(error.message(), row.message);
        }
    }
    std::istringstream in("3.0\n");
    std::ostringstream out;
    ListIo console(in, out);
    std::int32_t count = 0;
    try {
        console.listRead(count);
        ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.status(), 14);
        EXPECT_EQ(error.code(), 1274);
    }
}

TEST(AnswerScanner, QuotedAndParenthesisedTextsKeepTheirCharacters) {
    struct Row {
        std::string_view line;
        ValueForm form;
        std::string_view text;
        std::string_view rest;  // what the answer leaves unread
    };
    const Row rows[] = {
        {"'it''s' rest", ValueForm::quoted, "it's", " rest"},
        {"'a, b/c*d", ValueForm::quoted, "a, b/c*d", ""},  // unclosed: to the end of the line
        {"( 1 ,\t2 /x)tail", ValueForm::parenthesised, "1,2/x", "tail"},
        {"3*'x'", ValueForm::quoted, "x", ""},
        {"a(b'c", ValueForm::plain, "a(b'c", ""},
        {" \t ", ValueForm::needMoreInput, "", ""},
        {"", ValueForm::needMoreInput, "", ""},
        {"4,000", ValueForm::plain, "4", ",000"},
        {" , 5", ValueForm::null, "", " 5"},
        {"2* 5", ValueForm::null, "", " 5"},
        {"/ 5", ValueForm::endOfAnswer, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const Read<ScannedValue> scanned = scanAnswer(row.line);
        ASSERT_TRUE(scanned);
        EXPECT_EQ(scanned.value.form, row.form);
        EXPECT_EQ(scanned.value.text, row.text);
        EXPECT_EQ(row.line.substr(scanned.value.end), row.rest);
    }
}

// Digit strings far longer than any typed answer: the exponent is read in bounded steps and the
// mantissa digits all take part in the value.
TEST(AnswerConvert, LongDigitStringsGiveTheExactValue) {
    const std::string manyZeros(10'000, '0');
    const std::string manyNines(10'000, '9');
    struct Row {
        std::string text;
        float value;
    };
    const Row accepted[] = {
        {"1E" + manyZeros + "5", 1e5f},
        {"1E-" + manyNines, 0.0f},
        {"-1E-" + manyNines, 0.0f},
        {"0E-" + manyNines, 0.0f},
        {"0." + manyZeros + "1E10001", 1.0f},
        {"0." + manyZeros + "E10000", 0.0f},
        {"1" + manyZeros + "E-10000", 1.0f},
        // 1 + 2^-24 + 2^-53 is a tie of doubles that goes down to the single tie 1 + 2^-24 and
        // then to 1. One digit far down breaks the double tie upwards, above the single tie.
        {"1.00000005960464488641292746251565404236316680908203125", 1.0f},
        {"1.00000005960464488641292746251565404236316680908203125" + manyZeros + "1",
         1.00000011920928955f},
    };
    for (const Row& row : accepted) {
        SCOPED_TRACE(row.text.substr(0, 40));
        const Read<float> read = toReal(row.text);
        ASSERT_TRUE(read) << read.code();
        EXPECT_EQ(bitsOf(read.value), bitsOf(row.value));
    }
    const std::string refusedTexts[] = {
        "0E" + manyNines,
        "1E" + manyNines,
        "0." + manyZeros + "E10402",
        "1" + manyZeros,
    };
    for (const std::string& text : refusedTexts) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(toReal(text).code(), 1236);
    }
}

// toReal's short way for short mantissas against the text rebuilt for std::from_chars: the same
// value or the same fault, on both sides of each limit of the short way (15 significant digits,
// 10^22 either way, 2^53) and on every 9-digit single of a sample spread over all exponents.
TEST(AnswerConvert, TheShortWayGivesWhatTheDecimalTextGives) {
    const auto same = [](std::string_view text) {
        SCOPED_TRACE(text);
        const Read<float> fast = toReal(text);
        const Read<float> reference = toRealFromDecimalText(text);
        ASSERT_EQ(fast.code(), reference.code());
        if (fast) {
            EXPECT_EQ(bitsOf(fast.value), bitsOf(reference.value));
        }
    };
    constexpr std::string_view kTexts[] = {
        "0",
        "-0",
        "0.0",
        "-0.0E5",
        "0E400",
        "0E401",
        ".5",
        "5.",
        "-.5",
        "+5",
        "0.3647",
        "1.5-3",
        "2.5D2",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "4.7e-22",
        "4.7e-23",
        "99e21",
        "123456789012345",
        "1234567890123456",
        "0.000123456789012345",
        "12345678901234.5E8",
        "123456789012345000",
        "9007199254740991",
        "9007199254740993",
        "100000000000000000000000",
        "3.4028235E38",
        "3.40282357E38",
        "3.4028236E38",
        "-3.4028235677973362E38",
        "1E-38",
        "1.1754943E-38",
        "1.1754942E-38",
        "1E-40",
        "1E-45",
        "1E-46",
        "7e-46",
        "0.1",
        "0.2",
        "0.30000001192092896",
        "16777217",
        "33554431.5",
        "1.00000006",
        "1.5.",
        "1E",
        "E5",
        "",
        "-",
        "1+3",
        "12x",
    };
    for (const std::string_view text : kTexts) {
        same(text);
    }
    for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x3579u) {
        std::array<char, 32> text{};
        const int length = std::snprintf(text.data(), text.size(), "%.9g",
                                         static_cast<double>(std::bit_cast<float>(bits)));
        same(std::string_view(text.data(), static_cast<std::size_t>(length)));
    }
}

}  // namespace
}  // namespace sepflash
