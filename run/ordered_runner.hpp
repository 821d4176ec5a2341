#pragma once

// Work spread over threads whose results come back in order: the points of a sweep, the cases
// of a batch. The work is cut into chunks, so that threads meet once a chunk rather than once
// an item (a wake-up costs more than a train); workers run ahead of the chunk the calling
// thread waits for by at most a window of chunks, which bounds the memory held when the
// calling thread (writing rows) is slower than the workers. A thread is woken only when it can
// go on: the calling thread when the chunk it waits for lands, one worker when a slot frees.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace sepflash {

struct OrderedRunPlan {
    std::size_t chunkCount = 0;
    unsigned jobs = 1;
    // Chunks in flight per worker, and at most in all. Wide, since the chunks go out in order:
    // while one worker's chunk waits for a processor (on a busy machine, a whole time slice),
    // the others work on far ahead instead of stalling.
    std::size_t windowPerJob = 64;
    std::size_t mostInFlight = 1024;
};

// For each chunk c in order: claim(c) on a worker, under the runner's lock and in chunk order,
// gives the chunk's input (a range of indices, or the next paths of a list); produce(input) on
// that worker, outside the lock, gives its result; take(result) on the calling thread, in chunk
// order. With one job all three run on the calling thread. An exception from produce or claim
// stops the workers and is thrown here; so is one from take, once the workers have stopped.
template <class Claim, class Produce, class Take>
void runChunksInOrder(const OrderedRunPlan& plan, Claim claim, Produce produce, Take take) {
    using Input = std::invoke_result_t<Claim&, std::size_t>;
    using Result = std::invoke_result_t<Produce&, Input&&>;
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(plan.jobs, std::max<std::size_t>(plan.chunkCount, 1)));
    if (jobs <= 1) {
        for (std::size_t chunk = 0; chunk < plan.chunkCount; ++chunk) {
            take(produce(claim(chunk)));
        }
        return;
    }
    const std::size_t window = std::clamp<std::size_t>(plan.windowPerJob * jobs, 2,
                                                       std::max<std::size_t>(plan.mostInFlight, 2));
    std::vector<std::optional<Result>> slots(window);
    std::mutex mutex;
    std::condition_variable ready;  // a chunk has landed in its slot, or a worker failed
    std::condition_variable space;  // a slot has been emptied, or the workers must stop
    std::size_t taken = 0;          // chunks claimed by the workers
    std::size_t delivered = 0;      // chunks handed to take
    std::size_t waitingForSpace = 0;
    bool stopping = false;
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            for (;;) {
                std::size_t chunk = 0;
                std::optional<Input> input;
                {
                    std::unique_lock lock(mutex);
                    ++waitingForSpace;
                    space.wait(lock, [&] { return stopping || taken < delivered + window; });
                    --waitingForSpace;
                    if (stopping || taken >= plan.chunkCount) {
                        return;
                    }
                    chunk = taken++;
                    input.emplace(claim(chunk));
                }
                Result result = produce(std::move(*input));
                bool awaited = false;
                {
                    const std::lock_guard lock(mutex);
                    slots[chunk % window] = std::move(result);
                    awaited = chunk == delivered;
                }
                // The calling thread waits for one chunk alone: the others it finds in place.
                if (awaited) {
                    ready.notify_one();
                }
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stopping = true;
            }
            ready.notify_all();
            space.notify_all();
        }
    };

    // Told to stop before they are joined, also when take has thrown: the workers waiting for
    // room would otherwise wait for ever, and the threads' destructors for them.
    struct Stopper {
        std::mutex& mutex;
        bool& stopping;
        std::condition_variable& space;
        ~Stopper() {
            {
                const std::lock_guard lock(mutex);
                stopping = true;
            }
            space.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    const Stopper stopper{mutex, stopping, space};
    workers.reserve(jobs);
    for (unsigned t = 0; t < jobs; ++t) {
        workers.emplace_back(work);
    }
    for (std::size_t next = 0; next < plan.chunkCount; ++next) {
        Result result;
        bool wake = false;
        {
            std::unique_lock lock(mutex);
            std::optional<Result>& slot = slots[next % window];
            ready.wait(lock, [&] { return slot.has_value() || failure; });
            if (failure) {
                std::rethrow_exception(failure);
            }
            result = std::move(*slot);
            slot.reset();
            delivered = next + 1;
            wake = waitingForSpace > 0;
        }
        if (wake) {
            space.notify_one();  // one slot has come free
        }
        take(std::move(result));
    }
}

}  // namespace sepflash
