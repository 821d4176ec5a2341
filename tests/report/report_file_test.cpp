// Putting a report's bytes in place: writeReportFile over OutputFile. The earlier "Results"
// must survive every failure, and each failure must give the code of the step it hit.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/fatal_error.hpp"
#include "report/output_file.hpp"
#include "report/record_writer.hpp"
#include "report/results_report.hpp"
#include "support/in_child.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

using testing::entriesOf;
using testing::readBytes;
using testing::writeBytes;

const std::string kFixtures = SEPFLASH_REPORT_FIXTURES;
constexpr std::string_view kEarlierReport = "the report of the last good run\r\n\x1A";

std::string workedReport() {
    return readBytes(kFixtures + "/worked.results");
}

mode_t permissionsOf(const char* path) {
    struct stat status {};
    EXPECT_EQ(::stat(path, &status), 0);
    return status.st_mode & 0777;
}

using ReportFile = testing::ScratchDirectory;

TEST_F(ReportFile, ReplacingALongerFileLeavesNothingOfIt) {
    writeBytes("Results", std::string(5000, 'x'));
    writeReportFile("Results", "new\r\n\x1A");
    EXPECT_EQ(readBytes("Results"), "new\r\n\x1A");
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
}

// A temporary name longer than a directory takes would refuse a name it takes.
TEST_F(ReportFile, ANameAsLongAsADirectoryTakesIsWritten) {
    for (const std::size_t length : {247u, 248u, 255u}) {
        const std::string name(length, 'R');
        writeReportFile(name, "\x1A");
        EXPECT_EQ(readBytes(name), "\x1A");
        writeReportFile(name, "again\x1A");
        EXPECT_EQ(readBytes(name), "again\x1A");
        EXPECT_EQ(entriesOf("."), std::set<std::string>{name});
        std::filesystem::remove(name);
    }
}

TEST_F(ReportFile, AReplacedFileKeepsItsPermissionBits) {
    writeBytes("Results", kEarlierReport);
    ASSERT_EQ(::chmod("Results", 0604), 0);
    writeReportFile("Results", "\x1A");
    EXPECT_EQ(permissionsOf("Results"), 0604u);
}

TEST_F(ReportFile, ANewFileGetsTheUsualPermissionsLessTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        writeReportFile("Results", "\x1A");
        ::umask(previous);
        EXPECT_EQ(permissionsOf("Results"), 0666u & ~mask);
        ASSERT_EQ(::unlink("Results"), 0);
    }
}

TEST_F(ReportFile, AnUnfinishedFileIsDiscardedAndTheEarlierOneKept) {
    writeBytes("Results", kEarlierReport);
    {
        OutputFile file("Results");
        file.open();
        file.write(std::string(3 * kFileBlockSize, 'x'));
        // Blocks of the new file are on disk by now, but not in "Results".
        EXPECT_EQ(readBytes("Results"), kEarlierReport);
        EXPECT_EQ(entriesOf(".").size(), 2u);
    }
    EXPECT_EQ(readBytes("Results"), kEarlierReport);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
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
    std::size_t room_;
};

// Three lines that end one byte short of five full blocks, so that the end-of-file mark alone
// completes the fifth. Written line by line, that block went out at closing, not while the
// lines were written, and so must this one.
constexpr std::size_t kSampleSize = 5 * kFileBlockSize;

std::string sampleReport() {
    std::string bytes;
    for (int line = 0; line < 3; ++line) {
        bytes += std::string(851, 'x');
        bytes += "\r\n";
    }
    bytes.push_back(kEndOfFileMark);
    return bytes;
}

struct InjectedFault {
    const char* what;
    Fault fault;
    std::size_t bytesThatFit;
    std::uint16_t code;
};

constexpr InjectedFault kInjectedFaults[] = {
    {"no temporary file can be made", Fault::makeTemporary, 0, kCannotCreateCode},
    {"the first block finds the disk full", Fault::write, 0, kWriteFailedCode},
    {"the second block is cut short", Fault::write, kFileBlockSize + 100, kWriteFailedCode},
    {"the block with the end-of-file mark does not fit", Fault::write, 4 * kFileBlockSize,
     kCloseFailedCode},
    {"all but the end-of-file mark fit", Fault::write, kSampleSize - 1, kCloseFailedCode},
    {"the sync fails", Fault::sync, 0, kCloseFailedCode},
    {"the close fails", Fault::close, 0, kCloseFailedCode},
    {"the rename fails", Fault::rename, 0, kCloseFailedCode},
};

TEST_F(ReportFile, EveryDiskFaultKeepsTheEarlierFileAndLeavesNoOther) {
    const std::string sample = sampleReport();
    ASSERT_EQ(sample.size(), kSampleSize);
    writeReportFile("Results", sample);
    ASSERT_EQ(readBytes("Results"), sample);

    writeBytes("Results", kEarlierReport);
    for (const auto& c : kInjectedFaults) {
        SCOPED_TRACE(c.what);
        FaultyDisk disk(c.fault, c.bytesThatFit);
        try {
            writeReportFile("Results", sample, disk);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.status(), 8);
            EXPECT_EQ(error.message(), "Device full error in file Results");
        }
        EXPECT_EQ(readBytes("Results"), kEarlierReport);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
    }
}

TEST_F(ReportFile, ADirectoryOrAnotherKindOfFileCannotBeReplaced) {
    ASSERT_EQ(::mkdir("Results", 0755), 0);
    ASSERT_EQ(::mkfifo("Pipe", 0644), 0);
    for (const char* name : {"Results", "Pipe"}) {
        SCOPED_TRACE(name);
        try {
            writeReportFile(name, "\x1A");
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), kCannotCreateCode);
        }
    }
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"Pipe", "Results"}));
    EXPECT_TRUE(std::filesystem::is_empty("Results"));
}

// A report of a group whose name became a symbolic link is not written through it, whatever it
// leads to; the link and its file stay as they were.
TEST_F(ReportFile, AGroupsReportIsNeverWrittenThroughALink) {
    writeBytes("victim.case", "answers");
    ASSERT_EQ(::symlink("victim.case", "a.results"), 0);
    ReportGroup group;
    try {
        group.add("a.results", "\x1A");
        ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), kCannotCreateCode);
        EXPECT_NE(error.context().find("symbolic link"), std::string::npos);
    }
    EXPECT_EQ(group.size(), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink("a.results"));
    EXPECT_EQ(readBytes("victim.case"), "answers");
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"a.results", "victim.case"}));
}

// Where the file system's one sync is refused, each report of a group is synced alone; where
// that fails too, each report is left out with the full device's error: the earlier file of its
// name keeps its bytes, and no temporary file stays.
TEST_F(ReportFile, AGroupWithoutTheFileSystemsSyncSyncsEachReport) {
    class NoFileSystemSync : public DiskCalls {
    public:
        explicit NoFileSystemSync(bool syncFails) : syncFails_(syncFails) {}
        int syncFileSystem(int /*descriptor*/) override {
            errno = ENOSYS;
            return -1;
        }
        int sync(int descriptor) override {
            ++syncs;
            if (syncFails_) {
                errno = EIO;
                return -1;
            }
            return DiskCalls::sync(descriptor);
        }
        int syncs = 0;

    private:
        bool syncFails_;
    };
    const std::string names[] = {"a.results", "b.results", "c.results"};
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails ? "each sync fails" : "each sync holds");
        NoFileSystemSync disk(syncFails);
        std::vector<std::optional<FatalError>> errors;
        {
            ReportGroup group(disk);
            for (const std::string& name : names) {
                group.add(name, (syncFails ? "lost " : "report of ") + name);
            }
            errors = group.commit();
        }
        ASSERT_EQ(errors.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            if (syncFails) {
                ASSERT_TRUE(errors[i].has_value());
                EXPECT_EQ(errors[i]->code(), kCloseFailedCode);
                EXPECT_EQ(errors[i]->message(), "Device full error in file " + names[i]);
                EXPECT_EQ(errors[i]->context(), std::strerror(EIO));
            } else {
                EXPECT_FALSE(errors[i].has_value());
            }
            EXPECT_EQ(readBytes(names[i]), "report of " + names[i]);
        }
        EXPECT_EQ(disk.syncs, 3);
        EXPECT_EQ(entriesOf("."), std::set<std::string>(std::begin(names), std::end(names)));
    }
}

// Writes the worked report in a forked child, so that a change of user or a resource limit
// made by prepare stays there. Returns 0 when the report was written, the code of the
// FatalError it ended with, kCannotPrepare when prepare failed, or -1 for anything else; a
// child killed by a signal fails the test.
constexpr std::int32_t kCannotPrepare = -2;

std::int32_t reportInChild(const std::function<bool()>& prepare) {
    const std::string report = workedReport();
    const testing::ChildEnd end = testing::inChild([&]() -> std::pair<int, std::string> {
        std::int32_t result = -1;
        try {
            if (!prepare()) {
                result = kCannotPrepare;
            } else {
                writeReportFile("Results", report);
                result = 0;
            }
        } catch (const FatalError& error) {
            result = error.code();
        } catch (...) {
            result = -1;
        }
        return {0, std::string(reinterpret_cast<const char*>(&result), sizeof result)};
    });
    EXPECT_TRUE(end.exited) << "child ended by a signal";
    std::int32_t result = -1;
    EXPECT_EQ(end.sent.size(), sizeof result);
    if (end.sent.size() == sizeof result) {
        std::memcpy(&result, end.sent.data(), sizeof result);
    }
    return result;
}

constexpr uid_t kNobody = 65534;

// Permissions bind only a user other than root, so as root the child becomes nobody, and
// this directory and its files are given to nobody first.
bool actAsOrdinaryUser() {
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

bool giveToOrdinaryUser(const char* path) {
    return ::geteuid() != 0 || ::chown(path, kNobody, kNobody) == 0;
}

struct Refusal {
    const char* what;
    mode_t directoryMode;
    mode_t earlierMode;  // 0: "Results" is a directory
};

TEST_F(ReportFile, ResultsThatCannotBeReplacedStayAsTheyWere) {
    constexpr Refusal kRefusals[] = {
        {"Results is a directory", 0755, 0},
        {"Results is read-only", 0755, 0444},
        {"the directory is read-only", 0555, 0644},
    };
    for (const auto& c : kRefusals) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("Results");
        if (c.earlierMode == 0) {
            ASSERT_EQ(::mkdir("Results", 0755), 0);
        } else {
            writeBytes("Results", kEarlierReport);
            ASSERT_EQ(::chmod("Results", c.earlierMode), 0);
        }
        if (!giveToOrdinaryUser(".") || !giveToOrdinaryUser("Results")) {
            GTEST_SKIP() << "running as root without the right to give files to nobody";
        }
        ASSERT_EQ(::chmod(".", c.directoryMode), 0);
        const std::int32_t code = reportInChild(actAsOrdinaryUser);
        ASSERT_EQ(::chmod(".", 0755), 0);
        if (code == kCannotPrepare) {
            GTEST_SKIP() << "running as root without the right to become nobody";
        }
        EXPECT_EQ(code, kCannotCreateCode);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
        if (c.earlierMode == 0) {
            EXPECT_TRUE(std::filesystem::is_empty("Results"));
        } else {
            EXPECT_EQ(readBytes("Results"), kEarlierReport);
        }
    }
}

TEST_F(ReportFile, AnOrdinaryUserReplacesAWritableResults) {
    // The control for the refusals above: the same child succeeds when it may write.
    writeBytes("Results", kEarlierReport);
    if (!giveToOrdinaryUser(".") || !giveToOrdinaryUser("Results")) {
        GTEST_SKIP() << "running as root without the right to give files to nobody";
    }
    const std::int32_t code = reportInChild(actAsOrdinaryUser);
    if (code == kCannotPrepare) {
        GTEST_SKIP() << "running as root without the right to become nobody";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes("Results"), workedReport());
}

TEST_F(ReportFile, AFileSizeLimitEndsTheReportAndKeepsTheEarlierOne) {
    const std::size_t reportSize = workedReport().size();
    ASSERT_GT(reportSize, 3 * kFileBlockSize);
    ASSERT_LT(reportSize, 4 * kFileBlockSize);
    struct Limit {
        rlim_t bytes;
        std::int32_t code;
    };
    const Limit kLimits[] = {
        {0, kWriteFailedCode},
        {kFileBlockSize + 100, kWriteFailedCode},
        {3 * kFileBlockSize + 50, kCloseFailedCode},
        {reportSize - 1, kCloseFailedCode},
    };
    writeBytes("Results", kEarlierReport);
    for (const auto& c : kLimits) {
        SCOPED_TRACE(c.bytes);
        const std::int32_t code = reportInChild([&c] {
            // Without this the first write past the limit would kill the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.bytes, c.bytes};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(readBytes("Results"), kEarlierReport);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
    }
}

}  // namespace
}  // namespace sepflash
