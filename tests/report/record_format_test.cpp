#include "report/record_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sepflash {
namespace {

// One line per item, so that a failure shows the whole walk: "text:abc", "blanks:13",
// "integer:2", "real:8.2", "end", "malformed".
std::vector<std::string> walk(std::string_view format) {
    FormatCursor cursor(format);
    std::vector<std::string> items;
    for (;;) {
        const FormatItem item = cursor.next();
        switch (item.kind) {
            case FormatItemKind::text:
                items.push_back("text:" + std::string(item.text));
                break;
            case FormatItemKind::blanks:
                items.push_back("blanks:" + std::to_string(item.count));
                break;
            case FormatItemKind::integer:
                items.push_back("integer:" + std::to_string(item.count));
                break;
            case FormatItemKind::real:
                items.push_back("real:" + std::to_string(item.count) + "."
                                + std::to_string(item.decimals));
                break;
            case FormatItemKind::end:
                items.push_back("end");
                return items;
            case FormatItemKind::malformed:
                items.push_back("malformed");
                return items;
        }
    }
}

using Items = std::vector<std::string>;

TEST(ReportFormat, ReportFormatsGiveTheirItems) {
    EXPECT_EQ(walk("('Reservoir Conditions',13X,F8.2,13x,F6.2)"),
              (Items{"text:Reservoir Conditions", "blanks:13", "real:8.2", "blanks:13", "real:6.2",
                     "end"}));
    EXPECT_EQ(walk("('Stage',I2,26X,F8.2,13x,F6.2)"),
              (Items{"text:Stage", "integer:2", "blanks:26", "real:8.2", "blanks:13", "real:6.2",
                     "end"}));
    // The blanks after "2X," lie outside apostrophes and place nothing.
    EXPECT_EQ(walk("('Molecular Weight Heptanes Plus',6X,F8.2,2X,               'Lbs/(Lb*Mole)')"),
              (Items{"text:Molecular Weight Heptanes Plus", "blanks:6", "real:8.2", "blanks:2",
                     "text:Lbs/(Lb*Mole)", "end"}));
    EXPECT_EQ(walk("('Separator Gas Gross Heating Value',3X,F8.1,2X,            'BTU/SCF')"),
              (Items{"text:Separator Gas Gross Heating Value", "blanks:3", "real:8.1", "blanks:2",
                     "text:BTU/SCF", "end"}));
    EXPECT_EQ(walk("(20X,'Reservoir Fluid',4X,'Separator Gas',4X,'Stock Tank    Oil')"),
              (Items{"blanks:20", "text:Reservoir Fluid", "blanks:4", "text:Separator Gas",
                     "blanks:4", "text:Stock Tank    Oil", "end"}));
}

TEST(ReportFormat, BlanksAndLetterCaseOutsideApostrophesMeanNothing) {
    EXPECT_EQ(walk("  ( 1 3 x , i 2 , f 8 . 2 , X , ' a b ' )"),
              (Items{"blanks:13", "integer:2", "real:8.2", "blanks:1", "text: a b ", "end"}));
    EXPECT_EQ(walk("()"), (Items{"end"}));
}

TEST(ReportFormat, TextKeepsCaseBlanksParenthesesAndDoubledApostrophes) {
    EXPECT_EQ(walk("('it''s (x), 2X',x)"), (Items{"text:it''s (x), 2X", "blanks:1", "end"}));
    EXPECT_EQ(walk("('''')"), (Items{"text:''", "end"}));
}

TEST(ReportFormat, FormatEndsAtItsClosingParenthesis) {
    // Whatever follows, even an unbalanced text or another format, is never read.
    EXPECT_EQ(walk("(1X,'a')'unclosed"), (Items{"blanks:1", "text:a", "end"}));
    EXPECT_EQ(walk("(I3)(F8.2)"), (Items{"integer:3", "end"}));
    FormatCursor cursor("(2X)junk");
    cursor.next();
    EXPECT_EQ(cursor.next().kind, FormatItemKind::end);
    EXPECT_EQ(cursor.next().kind, FormatItemKind::end);
    EXPECT_EQ(cursor.position(), 4u);
}

TEST(ReportFormat, MalformedFormatsAreRefused) {
    constexpr std::string_view kMalformed[] = {
        "",    "1X",    "(1X",   "(1X,",  "('abc)", "(0X)",     "(F8)",     "(F8.)", "(I0)",
        "(I)", "(1X,)", "(,1X)", "(2I3)", "(Q)",    "(1X 'a')", "(99999X)", "(F.2)",
    };
    for (const auto format : kMalformed) {
        SCOPED_TRACE(format);
        EXPECT_EQ(countDataDescriptors(format), -1);
    }
    // The items before a fault are still given.
    EXPECT_EQ(walk("(1X,Q)"), (Items{"blanks:1", "malformed"}));
    // A format stays malformed after its first fault, however often it is asked again.
    FormatCursor cursor("(1X,Q,2X)");
    EXPECT_EQ(cursor.next().kind, FormatItemKind::blanks);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cursor.next().kind, FormatItemKind::malformed);
    }
    // A view that ends on an apostrophe: one that closes the text (then the parenthesis is
    // missing), one of a doubled pair cut short, or one that opens a text.
    EXPECT_EQ(walk(std::string_view("('a''')", 6)), (Items{"text:a''", "malformed"}));
    EXPECT_EQ(walk(std::string_view("('a''')", 5)), (Items{"malformed"}));
    EXPECT_EQ(walk(std::string_view("('a')", 2)), (Items{"malformed"}));
}

TEST(ReportFormat, PlacingStopsAtEachDataDescriptor) {
    FormatCursor cursor("(3X,'a''b',I2,'c',2X)");
    std::string record;
    EXPECT_EQ(placeUpToData(cursor, record).kind, FormatItemKind::integer);
    EXPECT_EQ(record, "   a'b");
    record += "12";
    EXPECT_EQ(placeUpToData(cursor, record).kind, FormatItemKind::end);
    // A trailing nX places its blanks at once.
    EXPECT_EQ(record, "   a'b12c  ");
}

}  // namespace
}  // namespace sepflash
