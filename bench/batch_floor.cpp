// The floor of sepflash-batch's scaling: what any batch of these case files must do on N
// threads, and nothing the batch tool itself adds. Each thread takes the next path from a shared
// index, opens, reads and closes that file with plain system calls, then runs a fixed chain of
// arithmetic for a time that bench/batch_scaling.sh tunes to match one case of the batch. It
// shares nothing else: no lock, no ordering of results, no output until the end. How far this
// falls short of N times faster is the machine (its memory, its cores' clocks, their sibling
// threads, its other load); how far the batch falls short of this is the batch.
//
// usage: batch-floor --list FILE [-j N] [--spin K] [--read no]
//
// With --read no the files are not opened: the floor of work whose cases are in memory already
// (Python's frames and lists), each case's seed then its path's bytes.
//
// Prints the number of cases and a sink that depends on every case's bytes and its arithmetic,
// the same for any N, so that neither the reads nor the loop can be optimised away.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// One worker's tally, each on a cache line of its own: the workers write theirs after every
// case, and a line shared between two would make the floor pay for traffic the batch need not.
struct alignas(64) Tally {
    std::uint64_t sink = 0;
    std::uint64_t failed = 0;
};

// A chain the compiler can neither drop nor shorten: each step needs the last, the integer
// recurrence has no closed form it knows, and the floating-point one may not be reassociated.
// Seeded by the case, so that each case's result is the same whichever thread runs it.
std::uint64_t spin(std::uint64_t seed, std::uint64_t iterations) {
    std::uint64_t x = seed | 1;
    double f = static_cast<double>(seed & 0xffff) * 1e-3;
    for (std::uint64_t k = 0; k < iterations; ++k) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        f = f * 0.999999 + static_cast<double>(x >> 44) * 1e-9;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return x ^ bits;
}

// The whole file, read in blocks until its end; the bytes' sum, or nothing if it cannot be read.
bool readWhole(const std::string& path, std::vector<char>& block, std::uint64_t& sum) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            sum = sum * 31 + static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
        }
    }
    ::close(fd);
    return ok;
}

bool parseCount(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int usage() {
    std::cerr << "usage: batch-floor --list FILE [-j N] [--spin K] [--read no]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listPath;
    std::uint64_t jobs = 1;
    std::uint64_t iterations = 0;
    bool read = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 == argc) {
            return usage();
        }
        const std::string_view value = argv[++i];
        if (name == "--list") {
            listPath = value;
        } else if (name == "-j") {
            if (!parseCount(value, jobs) || jobs < 1 || jobs > 1024) {
                return usage();
            }
        } else if (name == "--spin") {
            if (!parseCount(value, iterations)) {
                return usage();
            }
        } else if (name == "--read" && (value == "yes" || value == "no")) {
            read = value == "yes";
        } else {
            return usage();
        }
    }
    if (listPath.empty()) {
        return usage();
    }

    // Read once, as the batch gathers its cases before the first runs, and held the same way:
    // blank lines skipped, a carriage return dropped.
    std::ifstream list(listPath);
    if (!list) {
        std::cerr << "batch-floor: cannot read " << listPath << '\n';
        return 1;
    }
    std::vector<std::string> paths;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            paths.push_back(std::move(line));
        }
    }

    std::atomic<std::size_t> next{0};
    std::vector<Tally> tallies(jobs);
    const auto work = [&](Tally& tally) {
        std::vector<char> block(64 * 1024);
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= paths.size()) {
                return;
            }
            std::uint64_t sum = index;
            if (!read) {
                for (const char c : paths[index]) {
                    sum = sum * 31 + static_cast<unsigned char>(c);
                }
            } else if (!readWhole(paths[index], block, sum)) {
                ++tally.failed;
                continue;
            }
            // Added, not chained: the total is then the same in any order.
            tally.sink += spin(sum, iterations);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (Tally& tally : tallies) {
        threads.emplace_back(work, std::ref(tally));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::uint64_t sink = 0;
    std::uint64_t failed = 0;
    for (const Tally& tally : tallies) {
        sink += tally.sink;
        failed += tally.failed;
    }
    std::printf("%zu cases, sink %016" PRIx64 "\n", paths.size(), sink);
    if (failed > 0) {
        // A floor that skipped files would be no floor.
        std::fprintf(stderr, "batch-floor: %" PRIu64 " of %zu cases could not be read\n", failed,
                     paths.size());
        return 1;
    }
    return 0;
}
