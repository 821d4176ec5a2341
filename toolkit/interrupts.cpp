#include "toolkit/interrupts.hpp"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_set>

namespace sepflash {

namespace {

// The temporary files not yet renamed or removed, and a gate every call that changes them
// passes. A signal first shuts the gate, then waits until no thread is inside it, and only then
// removes the files: a thread that had just made one has it known by then, and none makes
// another. The set is changed only inside the gate, under its lock, so with the gate shut and
// empty the handler reads it with no thread changing it, and takes no lock.
//
// A signal that arrives on a thread inside the gate cannot wait for that thread: the thread
// finishes its call, which is one system call and the set's change, and removes the files
// itself on its way out.
std::atomic<bool> stopping{false};
std::atomic<int> inside{0};
std::atomic<int> pendingSignal{0};
std::atomic<int> removal{0};      // 0 not started, 1 under way, 2 done
thread_local int insideHere = 0;  // this thread's calls within the gate
thread_local bool deferredHere = false;

std::mutex changing;
// Made before main, so that the handler never runs its construction.
std::unordered_set<std::string> temporaries;

// Waits for the other threads to leave the gate, removes the files once over every signal, and
// ends the process. Safe in a signal handler: no lock, no allocation.
[[noreturn]] void removeAndExit(int signal) {
    const timespec pause{0, 100'000};
    while (inside.load() != 0) {
        ::nanosleep(&pause, nullptr);
    }
    // One thread removes them; another that gets here too waits for it, since its exit would end
    // the process with the removal half done.
    int notStarted = 0;
    if (removal.compare_exchange_strong(notStarted, 1)) {
        for (const std::string& name : temporaries) {
            ::unlink(name.c_str());
        }
        removal.store(2);
    }
    while (removal.load() != 2) {
        ::nanosleep(&pause, nullptr);
    }
    ::_exit(128 + signal);
}

extern "C" void onInterrupt(int signal) {
    const int saved = errno;
    stopping.store(true);
    if (insideHere > 0) {
        pendingSignal.store(signal);
        deferredHere = true;
        errno = saved;
        return;
    }
    removeAndExit(signal);
}

// Inside the gate for one call; false, with errno EINTR, once the gate is shut.
class Gate {
public:
    Gate() {
        ++insideHere;
        inside.fetch_add(1);
        open_ = !stopping.load();
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() {
        inside.fetch_sub(1);
        if (--insideHere == 0 && deferredHere) {
            removeAndExit(pendingSignal.load());
        }
    }
    bool open() const { return open_; }

private:
    bool open_ = false;
};

// Each system call runs outside the lock, which guards the set alone: the threads of a batch
// make and rename their files at once.
class InterruptibleDiskCalls final : public FileCalls {
public:
    int makeTemporary(char* pathTemplate) override {
        const Gate gate;
        if (!gate.open()) {
            errno = EINTR;
            return -1;
        }
        const int descriptor = FileCalls::makeTemporary(pathTemplate);
        if (descriptor >= 0) {
            try {
                const std::lock_guard lock(changing);
                temporaries.emplace(pathTemplate);
            } catch (const std::exception&) {
                // Not known, so not kept: a file an interrupt would leave.
                FileCalls::close(descriptor);
                FileCalls::unlink(pathTemplate);
                errno = ENOMEM;
                return -1;
            }
        }
        return descriptor;
    }
    // Forgotten once gone. Once the gate is shut, the handler removes them.
    int rename(const char* from, const char* to) override {
        const Gate gate;
        if (!gate.open()) {
            errno = EINTR;
            return -1;
        }
        const int result = FileCalls::rename(from, to);
        if (result == 0) {
            forget(from);
        }
        return result;
    }
    int unlink(const char* path) override {
        const Gate gate;
        if (!gate.open()) {
            errno = EINTR;
            return -1;
        }
        const int result = FileCalls::unlink(path);
        forget(path);
        return result;
    }

private:
    // A name that stays known past its file's end costs an interrupt an unlink that fails.
    static void forget(const char* path) noexcept {
        try {
            const std::lock_guard lock(changing);
            temporaries.erase(path);
        } catch (const std::exception&) {
        }
    }
};

}  // namespace

void removeTemporariesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // One handler at a time on a thread: a second signal there waits until the first has ended
    // the process.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

FileCalls& interruptibleFileCalls() {
    static InterruptibleDiskCalls calls;
    return calls;
}

}  // namespace sepflash
