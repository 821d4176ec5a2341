#include "toolkit/interrupts.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sepflash {

namespace {

// The handler may take nothing that another thread might hold (no lock, no allocation), so
// the names live in fixed slots, each owned by one thread at a time through its state. The
// handler claims a live slot before it reads the name, so that its owner cannot reuse it
// meanwhile. More temporary files at once than slots (a batch with hundreds of threads) leave
// the extra ones unknown to the handler, which is all that is lost.
enum SlotState : int { kFree, kFilling, kLive, kClaimed };

struct Slot {
    std::atomic<int> state{kFree};
    std::atomic<std::uint64_t> key{0};
    std::array<char, 4096> path{};
};

std::array<Slot, 256> slots;

std::uint64_t keyOf(std::string_view path) {
    std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    for (const char c : path) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
}

void remember(const char* path) {
    const std::size_t length = std::strlen(path);
    for (Slot& slot : slots) {
        int free = kFree;
        if (length < slot.path.size() && slot.state.compare_exchange_strong(free, kFilling)) {
            std::memcpy(slot.path.data(), path, length + 1);
            slot.key.store(keyOf(path));
            slot.state.store(kLive);
            return;
        }
    }
}

void forget(const char* path) {
    const std::uint64_t key = keyOf(path);
    for (Slot& slot : slots) {
        int live = kLive;
        if (slot.key.load() == key && slot.state.load() == kLive) {
            slot.state.compare_exchange_strong(live, kFree);
            return;
        }
    }
}

extern "C" void onInterrupt(int signal) {
    for (Slot& slot : slots) {
        int live = kLive;
        if (slot.state.compare_exchange_strong(live, kClaimed)) {
            ::unlink(slot.path.data());
        }
    }
    ::_exit(128 + signal);
}

class InterruptibleDiskCalls final : public DiskCalls {
public:
    int makeTemporary(char* pathTemplate) override {
        const int descriptor = DiskCalls::makeTemporary(pathTemplate);
        if (descriptor >= 0) {
            remember(pathTemplate);
        }
        return descriptor;
    }
    // Forgotten once gone: an interrupt in between removes a name that is no longer there.
    int rename(const char* from, const char* to) override {
        const int result = DiskCalls::rename(from, to);
        forget(from);
        return result;
    }
    int unlink(const char* path) override {
        const int result = DiskCalls::unlink(path);
        forget(path);
        return result;
    }
};

}  // namespace

void removeTemporariesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits until the first has ended the process.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

DiskCalls& interruptibleDiskCalls() {
    static InterruptibleDiskCalls calls;
    return calls;
}

}  // namespace sepflash
