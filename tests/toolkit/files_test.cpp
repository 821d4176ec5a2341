// The three programs' dealings with files, pipes and descriptors, each run as a child process:
// whatever the outputs, inputs and descriptors are, no data is lost and no failure ends in 0.
//
// These tests run as root in CI. None names a system path such as /dev/null as an output: a
// faulty build would replace it for the whole machine. A device of the test's own (mknod), a
// link of its own to /proc/self/fd/1, or a pipe stands in for one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::readBytes;
using testing::writeBytes;

const fs::path kExamples = SEPFLASH_EXAMPLES_DIR;
const std::string kSepflash = SEPFLASH_EXECUTABLE;
const std::string kBatch = SEPFLASH_BATCH_EXECUTABLE;
const std::string kSweep = SEPFLASH_SWEEP_EXECUTABLE;
const std::string kFit = SEPFLASH_FIT_EXECUTABLE;

// What the child's standard output is.
enum class Out {
    captured,  // a pipe read to its end
    closed,    // no descriptor 1, as after >&-
    full,      // /dev/full: every write fails with ENOSPC
    head,      // a pipe whose reader leaves after the first bytes, as head -c does
    file,      // the file Run::outFile, made empty first
};

struct Child {
    std::vector<std::string> arguments;  // the program first
    Out out = Out::captured;
    std::string outFile;
    std::string input;     // standard input, through a pipe
    bool endless = false;  // then blanks without a line feed, until the child stops reading
    std::string inFile;    // standard input from this file instead, as after < FILE
    // Sent to the child this long after it started.
    int signal = 0;
    std::chrono::milliseconds signalAfter{0};
    // And only once this folder holds a file that is no temporary one: the run is under way.
    std::string signalOnceIn;
};

Child child(std::vector<std::string> arguments, Out out = Out::captured, std::string outFile = {},
            std::string input = {}) {
    Child run;
    run.arguments = std::move(arguments);
    run.out = out;
    run.outFile = std::move(outFile);
    run.input = std::move(input);
    return run;
}

struct Ended {
    int status = -1;  // the exit status, or -1 after a signal
    int signal = 0;
    std::string out;
    std::string err;
    long largestKiB = 0;  // the child's largest resident size
};

void writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // the child has stopped reading
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Blanks without end, until the reader goes away; SIGPIPE must be ignored meanwhile, so that
// its leaving is a failed write here, not the end of the test process.
void feedBlanks(int descriptor) {
    const std::string blanks(65536, ' ');
    for (;;) {
        const ssize_t written = ::write(descriptor, blanks.data(), blanks.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
    }
}

Ended start(const Child& run) {
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0
        || ::pipe2(err.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // The feeder's write to a child that left without reading its input must fail there, not
    // end the test process: a refused run exits before it reads.
    struct IgnoredSigpipe {
        void (*previous)(int) = ::signal(SIGPIPE, SIG_IGN);
        ~IgnoredSigpipe() { ::signal(SIGPIPE, previous); }
    } const ignored;
    const pid_t process = ::fork();
    if (process == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(run.inFile.empty() ? in[0] : ::open(run.inFile.c_str(), O_RDONLY | O_CLOEXEC), 0);
        ::dup2(err[1], 2);
        switch (run.out) {
            case Out::closed:
                ::close(1);
                break;
            case Out::full:
                ::dup2(::open("/dev/full", O_WRONLY | O_CLOEXEC), 1);
                break;
            case Out::file:
                ::dup2(::open(run.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
                       1);
                break;
            default:
                ::dup2(out[1], 1);
        }
        std::vector<char*> argv;
        for (const std::string& argument : run.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));  // NOLINT: execv's signature
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::thread feeder([&] {
        writeAll(in[1], run.input);
        if (run.endless) {
            feedBlanks(in[1]);
        }
        ::close(in[1]);
    });
    Ended ended;
    const auto began = std::chrono::steady_clock::now();
    bool signalled = run.signal == 0;
    std::array<pollfd, 2> ends{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    std::array<std::string*, 2> texts{&ended.out, &ended.err};
    int open = 2;
    while (open > 0) {
        const auto underWay = [&] {
            std::error_code missing;
            for (const auto& entry : fs::directory_iterator(run.signalOnceIn, missing)) {
                if (!entry.path().filename().string().starts_with(".")) {
                    return true;
                }
            }
            return false;
        };
        if (!signalled && std::chrono::steady_clock::now() - began >= run.signalAfter
            && (run.signalOnceIn.empty() || underWay())) {
            ::kill(process, run.signal);
            signalled = true;
        }
        if (::poll(ends.data(), ends.size(), signalled ? -1 : 10) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) {
                continue;
            }
            std::array<char, 65536> block{};
            const ssize_t got = ::read(ends[i].fd, block.data(), block.size());
            if (got > 0) {
                texts[i]->append(block.data(), static_cast<std::size_t>(got));
            }
            const bool leave = i == 0 && run.out == Out::head && !ended.out.empty();
            if (got <= 0 || leave) {
                ::close(ends[i].fd);
                ends[i].fd = -1;
                --open;
            }
        }
    }
    feeder.join();
    int status = 0;
    rusage usage{};
    ::wait4(process, &status, 0, &usage);
    ended.largestKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        ended.status = WEXITSTATUS(status);
    } else {
        ended.signal = WTERMSIG(status);
    }
    return ended;
}

std::string worked() {
    return (kExamples / "worked.case").string();
}

// The names left in the working directory that are hidden temporary files.
std::set<std::string> temporaries() {
    std::set<std::string> hidden;
    for (const std::string& name : entriesOf(".")) {
        if (name.starts_with(".")) {
            hidden.insert(name);
        }
    }
    return hidden;
}

class Files : public testing::ScratchDirectory {};

// The rows of a list of many paths, read from a pipe, are the same at any number of threads.
TEST_F(Files, AListOnAPipeGivesEveryRowOnceAtAnyNumberOfThreads) {
    std::string list;
    const std::string cases[] = {worked(), (kExamples / "heavy_oil.case").string(),
                                 (kExamples / "volatile_oil.case").string(), "missing.case"};
    for (int i = 0; i < 2000; ++i) {
        list += cases[i % 4] + "\n";
    }
    const Ended one =
        start(child({kBatch, "-q", "-j", "1", "--list", "-"}, Out::captured, "", list));
    ASSERT_EQ(one.status, 1) << one.err;
    ASSERT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 2001);
    for (const char* jobs : {"2", "4", "8"}) {
        SCOPED_TRACE(jobs);
        const Ended many =
            start(child({kBatch, "-q", "-j", jobs, "--list", "-"}, Out::captured, "", list));
        EXPECT_EQ(many.status, 1);
        EXPECT_TRUE(many.out == one.out);
    }
    // A list in a pipe named as a file is read once too, every line of it.
    ASSERT_EQ(::mkfifo("list", 0600), 0);
    std::thread writer([&] {
        const int descriptor = ::open("list", O_WRONLY | O_CLOEXEC);
        writeAll(descriptor, list);
        ::close(descriptor);
    });
    // The writer may open the FIFO before or after the batch does: wait for it to be there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Ended named = start(child({kBatch, "-q", "-j", "4", "--list", "list", worked()}));
    writer.join();
    EXPECT_EQ(named.status, 1) << named.err;
    EXPECT_EQ(std::count(named.out.begin(), named.out.end(), '\n'), 2002);
}

// A list too long to hold in memory goes to a temporary file while it is read, and every case
// of it is run once, in order, also without --results-dir (which read the list a second time).
TEST_F(Files, AListTooLongToHoldIsSpooledAndReadBackWhole) {
    std::string padding;
    while (padding.size() < 3000) {
        padding += "./";
    }
    const std::string cases[] = {(kExamples / padding / "worked.case").string(),
                                 (kExamples / padding / "heavy_oil.case").string(),
                                 (kExamples / padding / "missing.case").string()};
    // Over the 16 MiB held in memory.
    const std::size_t count = (std::size_t{16} << 20) / cases[0].size() + 200;
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += cases[i % 3] + "\n";
    }
    writeBytes("cases.list", list);
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const Ended batch = start(child({kBatch, "-q", "-j", jobs, "--list", "cases.list"}));
        EXPECT_EQ(batch.status, 1) << batch.err;
        std::istringstream rows(batch.out);
        std::string row;
        std::getline(rows, row);  // the header
        std::size_t i = 0;
        for (; std::getline(rows, row); ++i) {
            ASSERT_LT(i, count);
            ASSERT_EQ(row.compare(0, cases[i % 3].size() + 1, cases[i % 3] + ","), 0) << i;
        }
        EXPECT_EQ(i, count);
    }
}

// Standard output that cannot take the rows or the table fails the run with a reason; a
// reader that leaves stops the work.
TEST_F(Files, AStandardOutputThatFailsEndsTheRunWithItsReason) {
    std::string list;
    for (int i = 0; i < 20000; ++i) {
        list += worked() + "\n";
    }
    writeBytes("cases.list", list);
    const std::vector<std::string> sweep = {kSweep, "-q",   worked(), "--stage",  "1", "--from",
                                            "20",   "--to", "1000",   "--points", "50"};
    struct Row {
        Child run;
        int status;
        std::string errHas;
    };
    const Row rows[] = {
        {child({kBatch, "-q", "--list", "cases.list"}, Out::full), 2,
         "standard output (Error Code 1008): No space left on device"},
        {child({kBatch, "-q", "--list", "cases.list"}, Out::head), 2, "Broken pipe"},
        {child({kBatch, "-q", "--list", "cases.list"}, Out::closed), 2,
         "goes to standard output, which is closed"},
        {child(sweep, Out::full), 1, "No space left on device"},
        {child(sweep, Out::closed), 2, "standard output, where the table goes, is closed"},
        // What a program prints instead of running fails alike in every program.
        {child({kBatch, "--help"}, Out::full), 2, "No space left on device"},
        {child({kBatch, "--version"}, Out::full), 2, "No space left on device"},
        {child({kSweep, "--help"}, Out::full), 2, "No space left on device"},
        {child({kSweep, "--version"}, Out::full), 2, "No space left on device"},
        {child({kFit, "--help"}, Out::full), 2, "No space left on device"},
        {child({kFit, "--version"}, Out::full), 2, "No space left on device"},
        {child({kSepflash, "--help"}, Out::full), 2,
         "sepflash: Device full error in file standard output: No space left on device"},
        {child({kSepflash, "--version"}, Out::full), 2, "No space left on device"},
        {child({kSepflash, "--explain", worked()}, Out::full), 2, "No space left on device"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.run.arguments[0] + " " + row.run.arguments.back());
        const Ended ended = start(row.run);
        EXPECT_EQ(ended.status, row.status) << ended.err;
        EXPECT_NE(ended.err.find(row.errHas), std::string::npos) << ended.err;
    }
    // The dialogue's console is the exception: the report is still written.
    const Ended console = start(child({kSepflash, worked()}, Out::closed));
    EXPECT_EQ(console.status, 0) << console.err;
    EXPECT_EQ(readBytes("Results"), readBytes(kExamples / "worked.results"));
}

// An output is never another output, an input or standard output's file; nothing is touched.
TEST_F(Files, AFileGivenTwoPartsIsRefusedAndKeepsItsBytes) {
    const std::string answers = readBytes(worked());
    writeBytes("victim.case", answers);
    writeBytes("p", "earlier");
    fs::create_directory("rd");
    writeBytes("rd/worked.results", "earlier");
    writeBytes("out", "earlier");
    const std::vector<std::string> sweep = {kSweep,   "-q", "victim.case", "--stage", "1",
                                            "--from", "20", "--to",        "1000",    "--points",
                                            "5"};
    const auto with = [](std::vector<std::string> arguments, std::vector<std::string> more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const auto from = [](std::string file, std::vector<std::string> arguments) {
        Child run = child(std::move(arguments));
        run.inFile = std::move(file);
        return run;
    };
    struct Row {
        Child run;
        std::string errHas;
    };
    const Row rows[] = {
        {child({kBatch, "--csv", "x", "--json", "./x", "victim.case"}), "is the same file as"},
        {child({kBatch, "--csv", "victim.case", "victim.case"}), "is the same file as"},
        {child({kBatch, "--results-dir", "rd", "--csv", "rd/worked.results", worked()}),
         "the report 'rd/worked.results' of the case"},
        {child({kBatch, "--results-dir", "rd", "--csv", "rd/victim.results", "victim.case"}),
         "the report of 'victim.case' would be --csv 'rd/victim.results'"},
        {child({kBatch, "--csv", "-", "--json", "-", worked()}),
         "would both go to standard output"},
        {child({kBatch, "--json", "out", worked()}, Out::file, "out"), "is the same file as"},
        {child({kBatch, "--list", "p", "--csv", "p"}), "is the same file as"},
        {child(with(sweep, {"--csv", "p", "--svg", "./p"})), "is the same file as"},
        {child(with(sweep, {"--csv", "victim.case"})), "is the same file as"},
        {child(with(sweep, {"--csv", "-"})), "would mix its rows into the table"},
        {child({kSepflash, "--results", "victim.case", "victim.case"}), "is the same file as"},
        {child({kSepflash, "--results", "out"}, Out::file, "out", answers), "is the same file as"},
        // Standard input that is a file of the run, as after < victim.case.
        {from("victim.case", {kSepflash, "--results", "victim.case"}), "is the same file as"},
        {from("victim.case", {kFit, "--write-case", "victim.case", "-", "p"}),
         "is the same file as"},
        {from("p", {kFit, "--csv", "p", worked(), "-"}), "is the same file as"},
        // An input that is an output is refused whatever outputs are named after it.
        {child({kFit, "--csv", "x.csv", worked(), "out"}, Out::file, "out"),
         "the tests 'out' is the same file as standard output"},
        {child({kFit, "--write-case", "x.case", "out", "p"}, Out::file, "out"),
         "the case 'out' is the same file as standard output"},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const std::string& argument : row.run.arguments) {
            trace += fs::path(argument).filename().string() + " ";
        }
        SCOPED_TRACE(trace);
        if (row.run.out == Out::file) {
            writeBytes(row.run.outFile, "earlier");
        }
        const Ended ended = start(row.run);
        EXPECT_EQ(ended.status, 2) << ended.err;
        EXPECT_NE(ended.err.find(row.errHas), std::string::npos) << ended.err;
        EXPECT_EQ(readBytes("victim.case"), answers);
        EXPECT_EQ(readBytes("p"), "earlier");
        EXPECT_EQ(readBytes("rd/worked.results"), "earlier");
        EXPECT_EQ(entriesOf("rd"), std::set<std::string>{"worked.results"});
        EXPECT_EQ(entriesOf("."), (std::set<std::string>{"out", "p", "rd", "victim.case"}));
    }
}

// A report of --results-dir is claimed as the other outputs are: it never replaces a case, a
// list or an output, by its name, a hard link or a symbolic link, and a report's name that is a
// symbolic link is never written through. Nothing is touched.
TEST_F(Files, AReportNeverLandsOnAnInputOrAnOutput) {
    const std::string answers = readBytes(worked());
    struct Row {
        std::string name;
        std::vector<std::string> arguments;  // after the program and --results-dir rd
        std::function<void()> make;          // the files in rd beyond the victims
        std::string errHas;
    };
    const auto link = [](const char* to, const char* from) {
        return [=] { ASSERT_EQ(::symlink(to, from), 0); };
    };
    const Row rows[] = {
        {"a case in the folder is its own report",
         {"--csv", "r.csv", "rd/x.results"},
         [&] { writeBytes("rd/x.results", answers); },
         "the report 'rd/x.results' of the case 'rd/x.results' is the same file as the case "
         "'rd/x.results'"},
        {"a list is a report",
         {"--csv", "r.csv", "--list", "rd/victim.results"},
         [&] { writeBytes("rd/victim.results", "victim.case\n"); },
         "is the same file as --list 'rd/victim.results'"},
        {"a hard link to a case",
         {"--csv", "r.csv", "victim.case", worked()},
         [] { ASSERT_EQ(::link("victim.case", "rd/worked.results"), 0); },
         "is the same file as the case 'victim.case'"},
        {"a hard link to the rows",
         {"--csv", "r.csv", worked()},
         [] { ASSERT_EQ(::link("r.csv", "rd/worked.results"), 0); },
         "is the same file as --csv 'r.csv'"},
        {"a symbolic link to a case",
         {"victim.case", worked()},
         link("../victim.case", "rd/worked.results"),
         "is a symbolic link"},
        {"a symbolic link to the rows",
         {"--csv", "r.csv", worked()},
         link("../r.csv", "rd/worked.results"),
         "is a symbolic link"},
        {"a symbolic link to nothing",
         {"--csv", "r.csv", worked()},
         link("../new.results", "rd/worked.results"),
         "is a symbolic link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all("rd");
        fs::create_directory("rd");
        writeBytes("victim.case", answers);
        writeBytes("r.csv", "earlier");
        row.make();
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(".")) {
            if (entry.is_regular_file()) {
                before[entry.path().string()] = readBytes(entry.path());
            }
        }
        std::vector<std::string> arguments = {kBatch, "-q", "--results-dir", "rd"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const Ended ended = start(child(arguments));
        EXPECT_EQ(ended.status, 2) << ended.err;
        EXPECT_NE(ended.err.find(row.errHas), std::string::npos) << ended.err;
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(".")) {
            if (entry.is_regular_file()) {
                after[entry.path().string()] = readBytes(entry.path());
            }
        }
        EXPECT_EQ(after, before);
        EXPECT_FALSE(fs::exists("new.results"));
    }
    // A report an earlier run left is no input: it is replaced.
    fs::remove_all("rd");
    for (int run = 0; run < 2; ++run) {
        const Ended again =
            start(child({kBatch, "-q", "--results-dir", "rd", "--csv", "r.csv", "victim.case"}));
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(readBytes("rd/victim.results"), readBytes(kExamples / "worked.results"));
    }
}

// A case that is an output put in place at the end is found when it is opened, far down a list
// and on many threads: the first such case in the list's order stops the batch, and no file is
// touched. Where the output is written as the batch goes (standard output that is a file), it
// is found before any row is written.
TEST_F(Files, ACaseFoundToBeAnOutputWhenOpenedStopsTheBatchAndTouchesNothing) {
    writeBytes("out.csv", "earlier");
    std::string list;
    for (int i = 0; i < 3000; ++i) {
        list += worked() + "\n";
        if (i == 2000) {
            list += "./out.csv\n";
        }
        if (i == 2500) {
            list += "out.csv\n";
        }
    }
    writeBytes("list", list);
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const Ended ended =
            start(child({kBatch, "-q", "-j", jobs, "--list", "list", "--csv", "out.csv"}));
        EXPECT_EQ(ended.status, 2);
        EXPECT_NE(ended.err.find("the case './out.csv' is the same file as --csv 'out.csv'"),
                  std::string::npos)
            << ended.err;
        EXPECT_EQ(readBytes("out.csv"), "earlier");
        EXPECT_EQ(entriesOf("."), (std::set<std::string>{"list", "out.csv"}));
    }
    const Ended toStandardOutput =
        start(child({kBatch, "-q", "-j", "4", "--list", "list"}, Out::file, "out.csv"));
    EXPECT_EQ(toStandardOutput.status, 2);
    EXPECT_NE(toStandardOutput.err.find("is the same file as standard output"), std::string::npos)
        << toStandardOutput.err;
    EXPECT_EQ(readBytes("out.csv"), "");  // emptied by the shell's redirection, written no row
}

// A line without end, from a pipe or a FIFO, is refused once it passes the longest line read,
// with the place it stands: never an abort, never taken as the end of the input. A line of
// 64 MiB of blanks before a value still reads as it stands.
TEST_F(Files, ALineWithoutEndIsRefusedWhereItStands) {
    struct IgnoredSigpipe {
        void (*previous)(int) = ::signal(SIGPIPE, SIG_IGN);
        ~IgnoredSigpipe() { ::signal(SIGPIPE, previous); }
    } const ignored;
    const std::string answers = readBytes(worked());
    writeBytes("tests.csv", "stage_1_pressure\n");
    struct Row {
        std::vector<std::string> arguments;
        std::string fifo;  // fed endlessly where named; otherwise standard input is
        int status;
        std::string has;  // on standard output and standard error
    };
    const std::vector<std::string> sweep = {kSweep,   "-q", "--stage", "1",
                                            "--from", "20", "--to",    "100"};
    const Row rows[] = {
        {{kSepflash},
         "",
         1,
         "? Error: Line too long error in file USER\r\n  Error Code 1290, Status  000F"},
        {{kSepflash, "--explain", "-"},
         "",
         1,
         "line 1, \"Input mole fraction carbon dioxide:\": longer than 128 MiB"},
        {{kSepflash, "--explain", "fifo"}, "fifo", 1, "Line too long error in file USER"},
        {{kBatch, "-q", "--list", "-"}, "", 2, "--list '-': line 1 is longer than 128 MiB"},
        {{kBatch, "-q", "--list", "fifo"},
         "fifo",
         2,
         "--list 'fifo': line 1 is longer than 128 MiB"},
        {sweep, "", 1, "Line too long error in file USER"},
        {{kSweep, "-q", "--case", "fifo", "--stage", "1", "--from", "20", "--to", "100"},
         "fifo",
         2,
         "--case 'fifo' cannot be read: line 1 is longer than 128 MiB"},
        {{kFit, "-q", worked(), "fifo"},
         "fifo",
         2,
         "'fifo' cannot be read: line 1 is longer than 128 MiB"},
        {{kFit, "-q", worked(), "-"},
         "",
         2,
         "cannot be read from standard input: line 1 is longer than 128 MiB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fs::path(row.arguments[0]).filename().string() + " " + row.arguments.back());
        Child run = child(row.arguments);
        run.endless = row.fifo.empty();
        std::thread writer;
        // The reader refuses a FIFO nobody writes to, so the writer opens it before the child
        // starts, which takes a reader: one of the test's own, which reads nothing and is
        // closed once the child has ended, so that the writer's last write fails then.
        int holder = -1;
        if (!row.fifo.empty()) {
            ASSERT_EQ(::mkfifo(row.fifo.c_str(), 0600), 0);
            holder = ::open(row.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            const int descriptor = ::open(row.fifo.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(descriptor, 0);
            writer = std::thread([descriptor] {
                feedBlanks(descriptor);
                ::close(descriptor);
            });
        }
        const Ended ended = start(run);
        if (writer.joinable()) {
            ::close(holder);
            writer.join();
            fs::remove(row.fifo);
        }
        EXPECT_EQ(ended.signal, 0);
        EXPECT_LT(ended.largestKiB, 1L << 20) << "a line held past the limit";
        EXPECT_EQ(ended.status, row.status) << ended.err;
        EXPECT_NE((ended.out + ended.err).find(row.has), std::string::npos)
            << ended.out.substr(0, 2000) << ended.err;
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"tests.csv"});
    }
    // 64 MiB of blanks before the first answer: the same report as without them.
    writeBytes("padded.case", std::string(std::size_t{64} << 20, ' ') + answers);
    const Ended padded = start(child({kSepflash, "-q", "padded.case"}));
    EXPECT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(readBytes("Results"), readBytes(kExamples / "worked.results"));
}

// A link is written through, a pipe and a device are written directly, and a folder that is
// not there is refused before anything runs.
TEST_F(Files, OutputsThatAreLinksPipesDevicesOrNowhere) {
    const std::string expected = readBytes(kExamples / "worked.results");
    // A link to standard output, which is a file here: the file gets the rows, the link stays.
    ASSERT_EQ(::symlink("/proc/self/fd/1", "s"), 0);
    const Ended throughLink = start(child({kBatch, "-q", "--csv", "s", worked()}, Out::file, "f"));
    EXPECT_EQ(throughLink.status, 0) << throughLink.err;
    EXPECT_TRUE(readBytes("f").starts_with("case,status,"));
    EXPECT_TRUE(fs::is_symlink("s"));
    // A link to a file not there yet makes it where the link leads.
    ASSERT_EQ(::symlink("made.results", "dangling"), 0);
    const Ended made = start(child({kSepflash, "-q", "--results", "dangling", worked()}));
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(readBytes("made.results"), expected);
    EXPECT_TRUE(fs::is_symlink("dangling"));
    // A pipe the test reads: the report goes there directly.
    const Ended piped = start(child({kSepflash, "-q", "--results", "s", worked()}));
    EXPECT_EQ(piped.status, 2) << "the report would mix with the console: " << piped.err;
    // A FIFO that nobody reads is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    const Ended unread = start(child({kBatch, "-q", "--csv", "fifo", worked()}));
    EXPECT_EQ(unread.status, 2) << unread.err;
    // A folder that is not there, for every program and output.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{kSepflash, "--results", "no/such/R", worked()},
          {kBatch, "--stages", "no/such/s.csv", worked()},
          {kSweep, "--svg", "no/such/p.svg", worked(), "--stage", "1", "--from", "20", "--to",
           "100"}}) {
        SCOPED_TRACE(arguments[1]);
        const Ended ended = start(child(arguments));
        EXPECT_EQ(ended.status, 2) << ended.err;
        EXPECT_NE(ended.err.find("No such file or directory"), std::string::npos) << ended.err;
        EXPECT_EQ(ended.out, "") << "no question asked, nothing run";
    }
}

// A device of the test's own, like /dev/null, is written, not replaced, and may take several
// outputs.
TEST_F(Files, ADeviceIsWrittenDirectly) {
    if (::geteuid() != 0 || ::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "making a device needs root";
    }
    const Ended toDevice = start(
        child({kBatch, "-q", "--csv", "null", "--json", "null", "--results-dir", "rd", worked()}));
    EXPECT_EQ(toDevice.status, 0) << toDevice.err;
    EXPECT_EQ(readBytes("rd/worked.results"), readBytes(kExamples / "worked.results"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{kSepflash, "-q", "--results", "null", worked()},
          {kSweep, "-q", worked(), "--stage", "1", "--from", "20", "--to", "100", "--csv", "null",
           "--svg", "null"}}) {
        const Ended ended = start(child(arguments));
        EXPECT_EQ(ended.status, 0) << ended.err;
    }
    EXPECT_TRUE(fs::is_character_file("null"));
    EXPECT_EQ(temporaries(), std::set<std::string>{});
}

// A case or list that is no file or pipe, or too large to be a case, is an error row in the
// batch and a usage error in the others; an unreadable folder is never skipped.
TEST_F(Files, InputsThatAreNoCases) {
    fs::create_directory("cases");
    fs::copy_file(worked(), "cases/a.case");
    ASSERT_EQ(::mkfifo("cases/b.case", 0600), 0);
    {
        // Sparse: a gigabyte that takes no room.
        const int descriptor = ::open("cases/c.case", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(::ftruncate(descriptor, std::int64_t{1} << 30), 0);
        ::close(descriptor);
    }
    writeBytes("list", "cases/a.case\n" + std::string("cases/a.case\0x", 14) + "\n");
    const Ended batch = start(child({kBatch, "-q", "cases", "--list", "list"}));
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_NE(batch.out.find("cases/a.case,ok,"), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find("cases/b.case,error,,a pipe that nobody writes to"), std::string::npos)
        << batch.out;
    EXPECT_NE(batch.out.find("cases/c.case,error,,larger than 4 MiB"), std::string::npos);
    EXPECT_NE(batch.out.find(",error,,the name holds a NUL byte"), std::string::npos);
    EXPECT_EQ(std::count(batch.out.begin(), batch.out.end(), '\n'), 6);

    const Ended listIsFolder = start(child({kBatch, "--list", "cases"}));
    EXPECT_EQ(listIsFolder.status, 2);
    EXPECT_NE(listIsFolder.err.find("Is a directory"), std::string::npos);
    for (const std::string& program : {kSepflash, kSweep}) {
        SCOPED_TRACE(program);
        const Ended fifo = start(child({program, "cases/b.case"}));
        EXPECT_EQ(fifo.status, 2);
        EXPECT_NE(fifo.err.find("a pipe that nobody writes to"), std::string::npos) << fifo.err;
    }
}

TEST_F(Files, AnUnreadableFolderOfCasesIsNeverSkipped) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "an unreadable folder cannot be seen as root";
    }
    fs::create_directory("locked");
    fs::permissions("locked", fs::perms::none);
    const Ended locked = start(child({kBatch, "locked", worked()}));
    EXPECT_EQ(locked.status, 2);
    EXPECT_NE(locked.err.find("'locked' cannot be read"), std::string::npos) << locked.err;
}

// An interrupt leaves no temporary file, keeps what was already in place and ends in 128 and
// the signal's number, at any number of threads: every thread stops making files before the
// handler removes them, however many there are at once.
TEST_F(Files, AnInterruptedBatchLeavesNoTemporaryFile) {
    std::string list;
    for (int i = 0; i < 200000; ++i) {
        list += worked() + "\n";
    }
    writeBytes("cases.list", list);
    Child batch =
        child({kBatch, "-q", "--list", "cases.list", "--csv", "rows.csv", "--json", "rows.json"});
    batch.signal = SIGTERM;
    batch.signalAfter = std::chrono::milliseconds(300);
    const Ended ended = start(batch);
    EXPECT_EQ(ended.status, 143) << ended.err;
    EXPECT_EQ(temporaries(), std::set<std::string>{});
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"cases.list"});

    // Each case its own report, so that every thread makes files all the time.
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        many += "c/" + std::to_string(i) + ".case\n";
    }
    // Links to one copy of the test's own, on the scratch folder's file system.
    fs::create_directory("c");
    fs::copy_file(worked(), "c/0.case");
    for (int i = 1; i < 20000; ++i) {
        fs::create_hard_link("c/0.case", "c/" + std::to_string(i) + ".case");
    }
    writeBytes("many.list", many);
    struct Row {
        const char* jobs;
        int signal;
    };
    for (const Row row : {Row{"1", SIGINT}, Row{"4", SIGTERM}, Row{"15", SIGHUP}, Row{"64", SIGINT},
                          Row{"64", SIGHUP}}) {
        SCOPED_TRACE(std::string("-j ") + row.jobs + ", signal " + std::to_string(row.signal));
        fs::remove_all("rd");
        Child reports = child({kBatch, "-q", "-j", row.jobs, "--list", "many.list", "--results-dir",
                               "rd", "--csv", "rows.csv"});
        reports.signal = row.signal;
        reports.signalOnceIn = "rd";
        const Ended stopped = start(reports);
        EXPECT_EQ(stopped.status, 128 + row.signal) << stopped.err;
        std::size_t hidden = 0;
        std::size_t placed = 0;
        for (const std::string& name : entriesOf("rd")) {
            ++(name.starts_with(".") ? hidden : placed);
        }
        EXPECT_EQ(hidden, 0u);
        EXPECT_GT(placed, 0u);
        EXPECT_FALSE(fs::exists("rows.csv"));
    }
}

}  // namespace
}  // namespace sepflash
