#pragma once

// A piece of a test run in a forked child, so that what it changes of the process (its user, a
// resource limit, a signal's handling) stays there.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <utility>

namespace sepflash::testing {

struct ChildEnd {
    bool exited = false;  // rather than killed by a signal
    int status = -1;      // its exit status: the first of what work returned
    std::string sent;     // the second
};

// Runs work in a forked child and returns what it returned, through a pipe; a pipe's buffer
// takes what the tests send (some bytes of a message) before anyone reads it.
inline ChildEnd inChild(const std::function<std::pair<int, std::string>()>& work) {
    std::array<int, 2> channel{};
    ChildEnd end;
    if (::pipe(channel.data()) != 0) {
        return end;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto [status, sent] = work();
        [[maybe_unused]] const ssize_t written = ::write(channel[1], sent.data(), sent.size());
        ::_exit(status);
    }
    ::close(channel[1]);
    std::array<char, 4096> block{};
    for (ssize_t got = 0; (got = ::read(channel[0], block.data(), block.size())) > 0;) {
        end.sent.append(block.data(), static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    return end;
}

}  // namespace sepflash::testing
