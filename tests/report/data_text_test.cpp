// Text that leaves the program in a data file: every byte sequence that is not UTF-8 becomes
// one U+FFFD per maximal invalid part, and valid text is left as it is.

#include <gtest/gtest.h>

#include <string>

#include "report/data_text.hpp"

namespace sepflash {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

TEST(DataText, InvalidUtf8IsReplacedPartByPart) {
    const std::string r(kReplacement);
    struct Case {
        std::string given;
        std::string valid;
    };
    const Case cases[] = {
        {"plain ascii, \"quoted\"", "plain ascii, \"quoted\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9", "caf" + r},               // a Latin-1 letter
        {"\xE2\x82", r},                      // a sequence cut short at the end
        {"\xE2\x82x", r + "x"},               // ... or by another byte
        {"\xC0\xAF", r + r},                  // an overlong form
        {"\xE0\x80\xAF", r + r + r},          // ... of three bytes
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\x80\xBF", r + r},                  // continuation bytes alone
        {"\xFF", r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL is valid UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(validUtf8(c.given), c.valid);
    }
    std::string json;
    appendJsonString(json, "a\xE9\"\n");
    EXPECT_EQ(json, "\"a" + r + "\\\"\\n\"");
}

}  // namespace
}  // namespace sepflash
