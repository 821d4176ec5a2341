// The ordered runner of the public header: results in the order of the chunks whatever the
// threads, and a wait that a caller's check ends.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sepflash/sepflash.hpp>

namespace {

using namespace std::chrono_literals;

TEST(OrderedRunner, TakesEveryChunkInOrderOnAnyNumberOfThreads) {
    for (const unsigned jobs : {1U, 2U, 7U, 64U}) {
        std::vector<std::size_t> taken;
        // Later chunks are quicker, so that they land before the earlier ones.
        const bool finished = sepflash::runChunksInOrder(
            {.chunkCount = 500, .jobs = jobs, .windowPerJob = 4, .mostInFlight = 32},
            [](std::size_t chunk) { return chunk; },
            [](std::size_t chunk) {
                if (chunk % 50 == 0) {
                    std::this_thread::sleep_for(1ms);
                }
                return chunk * 3;
            },
            [&](std::size_t result) { taken.push_back(result); }, [] { return false; });
        EXPECT_TRUE(finished) << jobs;
        ASSERT_EQ(taken.size(), 500U) << jobs;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            ASSERT_EQ(taken[i], i * 3) << jobs;
        }
    }
}

// A run of minutes, asked to stop once the calling thread has waited: it ends within a few
// polls, having taken no chunk after the check, whether the chunks run on workers or on the
// calling thread.
TEST(OrderedRunner, EndsPromptlyWhenTheCheckSaysStop) {
    for (const unsigned jobs : {1U, 4U}) {
        std::atomic<std::size_t> produced{0};
        std::size_t taken = 0;
        std::size_t checks = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool finished = sepflash::runChunksInOrder(
            {.chunkCount = 10000, .jobs = jobs}, [](std::size_t chunk) { return chunk; },
            [&](std::size_t chunk) {
                std::this_thread::sleep_for(20ms);
                ++produced;
                return chunk;
            },
            [&](std::size_t /*chunk*/) { ++taken; }, [&] { return ++checks >= 2; });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(finished) << jobs;
        EXPECT_EQ(checks, 2U) << jobs;
        EXPECT_LT(took, 2s) << jobs;
        EXPECT_LT(produced.load(), 200U) << jobs;
        EXPECT_LE(taken, produced.load()) << jobs;
    }
}

TEST(OrderedRunner, ThrowsWhatTheCheckThrowsOnceTheWorkersStop) {
    EXPECT_THROW(sepflash::runChunksInOrder(
                     {.chunkCount = 1000, .jobs = 3}, [](std::size_t chunk) { return chunk; },
                     [&](std::size_t chunk) {
                         std::this_thread::sleep_for(10ms);
                         return chunk;
                     },
                     [](std::size_t /*chunk*/) {},
                     []() -> bool { throw std::runtime_error("interrupted"); }),
                 std::runtime_error);
}

TEST(Jobs, ZeroIsOneACoreAndAnyOtherCountStands) {
    EXPECT_GE(sepflash::jobsOrDefault(0), 1U);
    EXPECT_LE(sepflash::jobsOrDefault(0), sepflash::kMaxJobs);
    EXPECT_EQ(sepflash::jobsOrDefault(0),
              std::clamp(std::thread::hardware_concurrency(), 1U, sepflash::kMaxJobs));
    EXPECT_EQ(sepflash::jobsOrDefault(3), 3U);
}

}  // namespace
