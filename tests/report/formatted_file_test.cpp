/*
 * Checks FormattedFile against real files in a scratch directory, comparing whole file contents
 * and directory listings. The normal order of calls is createOrReplace, then beginRecord, the
 * values and endRecord for a record, then closeAndKeep, which puts the finished file under its
 * name. The tests cover the bytes of a record, replacement and permission bits, and calls out of
 * order, which throw std::logic_error. For disk failures, FaultyDisk stands between FormattedFile
 * and the system, and writeSample is run once for each row of kInjectedFaults; these failures
 * arrive as FatalError.
 */
#include "report/formatted_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>
#include <string>

#include "core/fatal_error.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

using testing::entriesOf;
using testing::readBytes;
using testing::writeBytes;

constexpr std::string_view kEarlierReport = "an earlier report\r\n\x1A";

using ReportFile = testing::ScratchDirectory;

// The mask drops the file type and the set-id bits, so the result compares directly with a chmod
// mode. A failed stat is recorded as a test failure and gives 0, since status starts zeroed.
mode_t permissionsOf(const char* path) {
    struct stat status {};
    EXPECT_EQ(::stat(path, &status), 0);
    return status.st_mode & 0777;
}

TEST_F(ReportFile, LinesEndInCrLfAndTheFileInTheEndOfFileMark) {
    FormattedFile file;
    file.createOrReplace(1, "Results");
    file.beginRecord("('Stage',I2,3X,F6.2)");
    file.putInteger(7);
    file.putReal(-40.0f);
    file.endRecord();
    file.writeBlankLine();
    // A record with no characters still makes a line, of one blank.
    file.beginRecord("()");
    file.endRecord();
    // A trailing nX keeps its blanks; the first character is text, not printer control.
    file.beginRecord("('1',2x)");
    file.endRecord();
    // Ending a record at a data descriptor that got no value drops the rest of the format.
    file.beginRecord("('a',I2,'b')");
    file.endRecord();
    file.closeAndKeep();
    EXPECT_FALSE(file.isOpen());
    // In the first line I2 makes 7 into " 7" and F6.2 fills its six columns with "-40.00"; 3X
    // gives the three blanks between them.
    EXPECT_EQ(readBytes("Results"), "Stage 7   -40.00\r\n \r\n \r\n1  \r\na\r\n\x1A");
}

TEST_F(ReportFile, AnEmptyFileHoldsOnlyTheEndOfFileMark) {
    FormattedFile file;
    file.createOrReplace(1, "Results");
    file.closeAndKeep();
    EXPECT_EQ(readBytes("Results"), "\x1A");
}

TEST_F(ReportFile, ReplacingALongerFileLeavesNothingOfIt) {
    writeBytes("Results", std::string(5000, 'x'));
    FormattedFile file;
    file.createOrReplace(1, "Results");
    file.beginRecord("('new')");
    file.endRecord();
    file.closeAndKeep();
    EXPECT_EQ(readBytes("Results"), "new\r\n\x1A");
    // The listing also shows that no temporary file stays behind after a successful close.
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
}

TEST_F(ReportFile, TrailingBlanksOfTheNameAreIgnored) {
    FormattedFile file;
    file.createOrReplace(1, "Results   ");
    file.closeAndKeep();
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
}

TEST_F(ReportFile, UnitZeroIsTheConsoleAndIsNeverConnected) {
    FormattedFile file;
    file.createOrReplace(0, "Results");
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(entriesOf(".").empty());
}

// "First" is never closed explicitly, yet it must be complete: the second createOrReplace has to
// end it with its mark before connecting "Second".
TEST_F(ReportFile, ConnectingAnOpenFileAgainClosesAndKeepsTheFirst) {
    FormattedFile file;
    file.createOrReplace(1, "First");
    file.writeBlankLine();
    file.createOrReplace(1, "Second");
    file.closeAndKeep();
    EXPECT_EQ(readBytes("First"), " \r\n\x1A");
    EXPECT_EQ(readBytes("Second"), "\x1A");
}

TEST_F(ReportFile, AReplacedFileKeepsItsPermissionBits) {
    writeBytes("Results", kEarlierReport);
    // 0604 differs from the 0644 that a new file gets under the common umask 022, so the bits must
    // come from the replaced file.
    ASSERT_EQ(::chmod("Results", 0604), 0);
    FormattedFile file;
    file.createOrReplace(1, "Results");
    file.closeAndKeep();
    EXPECT_EQ(permissionsOf("Results"), 0604u);
}

TEST_F(ReportFile, ANewFileGetsTheUsualPermissionsLessTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is put back before the expectations run.
        // For mask 027 the expected mode is 0640.
        const mode_t previous = ::umask(mask);
        FormattedFile file;
        file.createOrReplace(1, "Results");
        file.closeAndKeep();
        ::umask(previous);
        EXPECT_EQ(permissionsOf("Results"), 0666u & ~mask);
        // Without this the next round would replace a file and keep its bits, and the new mask
        // would not be tested.
        ASSERT_EQ(::unlink("Results"), 0);
    }
}

TEST_F(ReportFile, AnUnfinishedFileIsDiscardedAndTheEarlierOneKept) {
    writeBytes("Results", kEarlierReport);
    {
        FormattedFile file;
        file.createOrReplace(1, "Results");
        for (int i = 0; i < 100; ++i) {
            file.writeBlankLine();
        }
        // Blocks of the new report are on disk by now, but not in "Results".
        EXPECT_EQ(readBytes("Results"), kEarlierReport);
        EXPECT_EQ(entriesOf(".").size(), 2u);
    }
    // Leaving the scope without closeAndKeep is what discards the new file: the destructor removes
    // the temporary one.
    EXPECT_EQ(readBytes("Results"), kEarlierReport);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
}

TEST_F(ReportFile, CallsOutOfOrderOrOfTheWrongKindAreProgramFaults) {
    FormattedFile unopened;
    EXPECT_THROW(unopened.writeBlankLine(), std::logic_error);
    EXPECT_THROW(unopened.beginRecord("()"), std::logic_error);

    const auto misuse = [](std::string_view format, auto&& call) {
        FormattedFile file;
        file.createOrReplace(1, "Results");
        // This call stands outside EXPECT_THROW, so "(1X,Q)" must be accepted here; its fault
        // surfaces only when endRecord walks on past the blank.
        file.beginRecord(format);
        EXPECT_THROW(call(file), std::logic_error);
    };
    misuse("(I2)", [](FormattedFile& f) { f.beginRecord("(I2)"); });
    misuse("(I2)", [](FormattedFile& f) { f.writeBlankLine(); });
    misuse("(I2)", [](FormattedFile& f) { f.closeAndKeep(); });
    misuse("(I2)", [](FormattedFile& f) { f.putReal(1.0f); });
    misuse("(F8.2)", [](FormattedFile& f) { f.putInteger(1); });
    misuse("('x')", [](FormattedFile& f) { f.putInteger(1); });
    misuse("(1X,Q)", [](FormattedFile& f) { f.endRecord(); });

    // Here the file is connected but no record has been begun, unlike in the unopened case at the
    // top.
    FormattedFile file;
    file.createOrReplace(1, "Results");
    EXPECT_THROW(file.endRecord(), std::logic_error);
    EXPECT_THROW(file.putInteger(1), std::logic_error);
}

// Passes every call to the system except the one chosen to fail, which fails as a full disk or
// a failing device would.
enum class Fault { makeTemporary, write, sync, close, rename };

class FaultyDisk : public DiskCalls {
public:
    FaultyDisk(Fault fault, std::size_t bytesThatFit) : fault_(fault), room_(bytesThatFit) {}

    int makeTemporary(char* pathTemplate) override {
        if (fault_ == Fault::makeTemporary) {
            errno = ENOSPC;
            return -1;
        }
        return DiskCalls::makeTemporary(pathTemplate);
    }
    ssize_t write(int descriptor, const char* data, std::size_t size) override {
        if (fault_ == Fault::write) {
            if (room_ == 0) {
                errno = ENOSPC;
                return -1;
            }
            // A short write, not an error: with 100 bytes of room left, a larger request reports
            // 100 written, and only the caller's next attempt gets ENOSPC.
            size = std::min(size, room_);
            room_ -= size;
        }
        return DiskCalls::write(descriptor, data, size);
    }
    int sync(int descriptor) override {
        if (fault_ == Fault::sync) {
            errno = EIO;
            return -1;
        }
        return DiskCalls::sync(descriptor);
    }
    int close(int descriptor) override {
        // The descriptor is really closed before the failure is reported, so the injected fault
        // leaks none.
        const int result = DiskCalls::close(descriptor);
        if (fault_ == Fault::close) {
            errno = EIO;
            return -1;
        }
        return result;
    }
    int rename(const char* from, const char* to) override {
        if (fault_ == Fault::rename) {
            errno = EXDEV;
            return -1;
        }
        return DiskCalls::rename(from, to);
    }

private:
    Fault fault_;
    // Bytes that can still be written, counted down over all writes; it matters only for
    // Fault::write, so the other faults pass 0.
    std::size_t room_;
};

// 50 lines of 47 bytes and the end-of-file mark: four full blocks while the lines are written
// and a last, shorter one at closing.
constexpr int kSampleLines = 50;
constexpr std::size_t kSampleSize = 50 * 47 + 1;
static_assert(kSampleSize > 4 * kFileBlockSize && kSampleSize < 5 * kFileBlockSize);

void writeSample(FormattedFile& file) {
    file.createOrReplace(1, "Results");
    for (int i = 1; i <= kSampleLines; ++i) {
        // 4 + 3 + 30 + 8 columns make 45 characters, and CR LF brings the line to 47 bytes.
        file.beginRecord("('Line',I3,30X,F8.2)");
        file.putInteger(i);
        file.putReal(static_cast<float>(i) * 0.5f);
        file.endRecord();
    }
    file.closeAndKeep();
}

struct InjectedFault {
    const char* what;
    Fault fault;
    std::size_t bytesThatFit;
    std::uint16_t code;
};

// The code tells the stage, not the kind of fault: a write that fails while records are being
// added gives kWriteFailedCode, the same failure during closeAndKeep gives kCloseFailedCode. With
// room for four full blocks the records all go through, and the shorter last block fails at
// closing.
constexpr InjectedFault kInjectedFaults[] = {
    {"no temporary file can be made", Fault::makeTemporary, 0, kCannotCreateCode},
    {"the first block finds the disk full", Fault::write, 0, kWriteFailedCode},
    {"the second block is cut short", Fault::write, kFileBlockSize + 100, kWriteFailedCode},
    {"the full blocks fit but not the last", Fault::write, 4 * kFileBlockSize, kCloseFailedCode},
    {"all but the end-of-file mark fit", Fault::write, kSampleSize - 1, kCloseFailedCode},
    {"the sync fails", Fault::sync, 0, kCloseFailedCode},
    {"the close fails", Fault::close, 0, kCloseFailedCode},
    {"the rename fails", Fault::rename, 0, kCloseFailedCode},
};

TEST_F(ReportFile, EveryDiskFaultKeepsTheEarlierFileAndLeavesNoOther) {
    {
        // A run without faults first proves that the sample has the size on which the table's byte
        // limits rest.
        FormattedFile file;
        writeSample(file);
        ASSERT_EQ(readBytes("Results").size(), kSampleSize);
    }
    writeBytes("Results", kEarlierReport);
    for (const auto& c : kInjectedFaults) {
        SCOPED_TRACE(c.what);
        // Declared before file, so that it is destroyed after it and outlives every call file
        // makes on it.
        FaultyDisk disk(c.fault, c.bytesThatFit);
        FormattedFile file(disk);
        try {
            writeSample(file);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.status(), 8);
            EXPECT_EQ(error.message(), "Device full error in file Results");
        }
        // A failed report must leave the object unconnected by itself; nothing here closes it
        // after the exception.
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(readBytes("Results"), kEarlierReport);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
    }
}

TEST_F(ReportFile, ADirectoryOrAnotherKindOfFileCannotBeReplaced) {
    ASSERT_EQ(::mkdir("Results", 0755), 0);
    ASSERT_EQ(::mkfifo("Pipe", 0644), 0);
    for (const char* name : {"Results", "Pipe"}) {
        SCOPED_TRACE(name);
        FormattedFile file;
        try {
            // The refusal must come on connecting, before any record is written, not at the final
            // rename.
            file.createOrReplace(1, name);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), kCannotCreateCode);
        }
        EXPECT_FALSE(file.isOpen());
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"Pipe", "Results"}));
}

}  // namespace
}  // namespace sepflash
