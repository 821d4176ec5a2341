#include "report/record_writer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace sepflash {
namespace {

TEST(RecordWriter, LinesEndInCrLfAndTheBytesInTheEndOfFileMark) {
    RecordWriter writer;
    writer.beginRecord("('Stage',I2,3X,F6.2)");
    writer.putInteger(7);
    writer.putReal(-40.0f);
    writer.endRecord();
    writer.writeBlankLine();
    // A record with no characters still makes a line, of one blank.
    writer.beginRecord("()");
    writer.endRecord();
    // A trailing nX keeps its blanks; the first character is text, not printer control.
    writer.beginRecord("('1',2x)");
    writer.endRecord();
    // Ending a record at a data descriptor that got no value drops the rest of the format.
    writer.beginRecord("('a',I2,'b')");
    writer.endRecord();
    EXPECT_EQ(writer.takeBytes(), "Stage 7   -40.00\r\n \r\n \r\n1  \r\na\r\n\x1A");
    // Taking the bytes leaves nothing behind: the writer starts again as a new one.
    EXPECT_EQ(writer.takeBytes(), "\x1A");
}

TEST(RecordWriter, CallsOutOfOrderOrOfTheWrongKindAreProgramFaults) {
    const auto misuse = [](std::string_view format, auto&& call) {
        RecordWriter writer;
        writer.beginRecord(format);
        EXPECT_THROW(call(writer), std::logic_error);
    };
    misuse("(I2)", [](RecordWriter& w) { w.beginRecord("(I2)"); });
    misuse("(I2)", [](RecordWriter& w) { w.writeBlankLine(); });
    misuse("(I2)", [](RecordWriter& w) { w.takeBytes(); });
    misuse("(I2)", [](RecordWriter& w) { w.putReal(1.0f); });
    misuse("(F8.2)", [](RecordWriter& w) { w.putInteger(1); });
    misuse("('x')", [](RecordWriter& w) { w.putInteger(1); });
    misuse("(1X,Q)", [](RecordWriter& w) { w.endRecord(); });

    RecordWriter writer;
    EXPECT_THROW(writer.endRecord(), std::logic_error);
    EXPECT_THROW(writer.putInteger(1), std::logic_error);
    EXPECT_THROW(writer.putReal(1.0f), std::logic_error);
}

}  // namespace
}  // namespace sepflash
