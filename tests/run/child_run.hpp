#pragma once

// Runs the sepflash executable as a child process in a directory of the test's choosing, with
// its standard input from a file and its standard output captured or broken on purpose, and
// tells how it ended, how long it took and the most memory it held.
//
// The child's peak memory (ru_maxrss) includes what the forked copy of the test process held
// before the exec, so a test keeps large inputs in files, never in memory, while it runs one.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sepflash::endtoend {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a directory, hidden ones included.
inline std::set<std::string> entriesOf(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The worked case: its answers, its console transcript and its report.
inline fs::path workedInput() {
    return SEPFLASH_WORKED_CASE ".in";
}
inline std::string workedOutput() {
    return readBytes(SEPFLASH_WORKED_CASE ".out");
}
inline std::string workedResults() {
    return readBytes(SEPFLASH_WORKED_CASE ".results");
}

// The first count lines of the worked transcript, line ends included: the prompts up to and
// including that of question count, as the console shows them once its answer has been read.
inline std::string workedPromptsUpTo(std::size_t count) {
    const std::string output = workedOutput();
    std::size_t end = 0;
    for (std::size_t line = 0; line < count; ++line) {
        end = output.find('\n', end);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the worked transcript has fewer than " << count << " lines";
            return output;
        }
        ++end;
    }
    return output.substr(0, end);
}

// What standard output of the child is.
enum class Console {
    captured,      // a pipe that the test reads to its end
    closed,        // no descriptor 1 at all, as after >&-
    full,          // /dev/full: every write fails with ENOSPC
    readerGone,    // a pipe whose read end was closed before the run began
    readerLeaves,  // a pipe whose reader leaves after kLinesBeforeReaderLeaves lines, as head does
};

// The answers then go through a pipe too, one after each prompt line, so that the reader
// leaves while the run is under way rather than after it has ended.
inline constexpr std::size_t kLinesBeforeReaderLeaves = 3;

struct ChildRun {
    fs::path directory;  // the working directory of the run
    fs::path input;      // standard input
    Console console = Console::captured;
    // Runs in the child just before the exec; false means the run cannot be made as asked.
    std::function<bool()> prepare = nullptr;
};

struct ChildOutcome {
    bool prepared = false;
    std::string output;  // what the test read of standard output
    int exitStatus = -1;
    int signal = 0;  // the signal that ended the child, 0 if it exited
    double seconds = 0.0;
    long peakKilobytes = 0;
};

namespace detail {

// A pipe whose descriptors are closed on exec and by the destructor.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    int read() const { return ends_[0]; }
    int write() const { return ends_[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    void closeEnd(std::size_t end) {
        if (ends_[end] >= 0) {
            ::close(ends_[end]);
            ends_[end] = -1;
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

inline bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads one chunk into output; false at the end.
inline bool readChunk(int descriptor, std::string& output) {
    std::array<char, 65536> buffer{};
    ssize_t got = 0;
    do {
        got = ::read(descriptor, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return false;
    }
    output.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

// Gives an answer after each prompt line until the reader leaves, then the rest at once.
inline void converse(Pipe& output, Pipe& input, const fs::path& answers, std::string& shown) {
    const std::vector<std::string> lines = linesOf(readBytes(answers));
    std::size_t answered = 0;
    std::size_t linesShown = 0;
    while (linesShown < kLinesBeforeReaderLeaves && readChunk(output.read(), shown)) {
        const auto count = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n'));
        for (; linesShown < count; ++linesShown) {
            if (linesShown + 1 < kLinesBeforeReaderLeaves && answered < lines.size()) {
                writeAll(input.write(), lines[answered++]);
            }
        }
    }
    output.closeRead();
    for (; answered < lines.size(); ++answered) {
        writeAll(input.write(), lines[answered]);
    }
    input.closeWrite();
}

// In the child: tells the test why the program was not started, and ends.
[[noreturn]] inline void giveUp(int statusDescriptor, char why) {
    [[maybe_unused]] const ssize_t ignored = ::write(statusDescriptor, &why, 1);
    ::_exit(127);
}

// In the child: sets up descriptors and signals, prepares, and execs; never returns.
[[noreturn]] inline void becomeTheProgram(const ChildRun& run, Pipe& output, Pipe& input,
                                          Pipe& status) {
    const auto fail = [&status](char why) { giveUp(status.write(), why); };
    const int in = run.console == Console::readerLeaves
                       ? input.read()
                       : ::open(run.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || ::dup2(in, 0) < 0) {
        fail('i');
    }
    switch (run.console) {
        case Console::captured:
        case Console::readerGone:
        case Console::readerLeaves:
            if (::dup2(output.write(), 1) < 0) {
                fail('o');
            }
            break;
        case Console::closed:
            ::close(1);
            break;
        case Console::full: {
            const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (full < 0 || ::dup2(full, 1) < 0) {
                fail('o');
            }
            break;
        }
    }
    // The program must stand on its own: the test process ignores SIGPIPE while it runs one.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (::chdir(run.directory.c_str()) != 0) {
        fail('d');
    }
    if (run.prepare && !run.prepare()) {
        fail('p');
    }
    ::alarm(60);  // a run that hangs fails instead of stalling the suite
    ::execl(SEPFLASH_EXECUTABLE, "sepflash", static_cast<char*>(nullptr));
    giveUp(status.write(), 'e');
}

}  // namespace detail

inline ChildOutcome runSepflash(const ChildRun& run) {
    ChildOutcome outcome;
    detail::Pipe output;
    detail::Pipe input;
    detail::Pipe status;
    if (run.console == Console::readerGone) {
        output.closeRead();
    }
    // A write to a child that has gone must fail here, not end the test process.
    const auto previousHandler = std::signal(SIGPIPE, SIG_IGN);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        detail::becomeTheProgram(run, output, input, status);
    }
    output.closeWrite();
    input.closeRead();
    status.closeWrite();

    char why = 0;
    outcome.prepared = ::read(status.read(), &why, 1) == 0;
    if (why != 0 && why != 'p') {
        ADD_FAILURE() << "the child could not be started (" << why << ")";
    }
    if (run.console == Console::readerLeaves) {
        detail::converse(output, input, run.input, outcome.output);
    } else if (run.console == Console::captured) {
        while (detail::readChunk(output.read(), outcome.output)) {
        }
    }
    input.closeWrite();

    int waitStatus = 0;
    rusage usage{};
    while (::wait4(child, &waitStatus, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::signal(SIGPIPE, previousHandler);
    outcome.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(waitStatus)) {
        outcome.exitStatus = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        outcome.signal = WTERMSIG(waitStatus);
    }
    return outcome;
}

// Permission bits bind only a user other than root, so when the tests run as root the child
// becomes nobody, and the files it meets are given to nobody first.
inline constexpr uid_t kNobody = 65534;

inline bool giveToOrdinaryUser(const fs::path& path) {
    return ::geteuid() != 0 || ::lchown(path.c_str(), kNobody, kNobody) == 0;
}

// For ChildRun::prepare. Fails if the change of user fails or leaves the program out of reach.
inline bool actAsOrdinaryUser() {
    if (::geteuid() == 0
        && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        return false;
    }
    return ::access(SEPFLASH_EXECUTABLE, X_OK) == 0;
}

// A fresh base directory per test, open to an ordinary user, with a new working directory
// for each run in it; all of it is removed afterwards, whatever permissions a test left.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sepflash-end-to-end-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        fs::permissions(base_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(base_, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(base_, ignored);
    }

    fs::path freshDirectory() {
        const fs::path directory = base_ / ("run" + std::to_string(++runs_));
        fs::create_directory(directory);
        return directory;
    }

    const fs::path& base() const { return base_; }

private:
    fs::path base_;
    int runs_ = 0;
};

}  // namespace sepflash::endtoend
