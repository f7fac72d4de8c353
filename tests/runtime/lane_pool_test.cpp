// The live lane pool with real threads. These tests wait in real time only on each other, always bounded,
// and assert nothing about how long anything took.
#include "runtime/lane_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace lane_pool_test {

constexpr size_t kThreads = 7;

// Starts threads as the system would, refusing from the `refuseFrom`-th start on (counting from 0).
struct CountingStarter {
    size_t refuseFrom = SIZE_MAX;
    std::atomic<size_t> starts{0};

    LanePool::StartThread starter() {
        return [this](std::function<void()> fn) {
            if (starts.load() >= refuseFrom) {
                throw std::system_error(EAGAIN, std::generic_category(), "thread refused");
            }
            ++starts;
            return std::thread(std::move(fn));
        };
    }
};

// Squares the inputs on the pool and records the threads that did it.
std::vector<size_t> squares(LanePool& pool, size_t count, size_t lanes, std::set<std::thread::id>& threads) {
    std::vector<size_t> results(count);
    std::mutex mutex;
    pool.run(count, lanes, [&](size_t i) {
        results[i] = i * i;
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    return results;
}

TEST(LanePoolTest, RunsOnTheThreadsItStartedWhateverTheSystemRefused) {
    struct Case {
        const char* name;
        size_t refuseFrom;
        size_t started;
    };
    for (const Case& c : {Case{"every thread starts", SIZE_MAX, kThreads},
                          Case{"the fourth is refused", 3, 3}, Case{"none starts", 0, 0}}) {
        SCOPED_TRACE(c.name);
        testing::LogCapture log(/*silenceStderr=*/true);
        CountingStarter starter{c.refuseFrom};
        LanePool pool(kThreads, starter.starter());
        EXPECT_EQ(pool.threadCount(), c.started);
        EXPECT_EQ(log.contains("parallel lanes"), c.started < kThreads);

        std::set<std::thread::id> threads;
        std::vector<size_t> expected(40);
        for (size_t i = 0; i < expected.size(); ++i) {
            expected[i] = i * i;
        }
        for (int map = 0; map < 3; ++map) {
            EXPECT_EQ(squares(pool, expected.size(), kThreads + 1, threads), expected);
        }
        // The maps borrowed the pool's threads and the caller: no thread was started for them.
        EXPECT_EQ(starter.starts.load(), c.started);
        EXPECT_LE(threads.size(), c.started + 1);
        if (c.started == 0) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

TEST(LanePoolTest, MapsInsideLanesAndSideBySideShareThePool) {
    LanePool pool(kThreads);
    std::atomic<size_t> calls{0};
    auto nested = [&] { pool.run(8, 8, [&](size_t) { pool.run(8, 8, [&](size_t) { ++calls; }); }); };
    std::thread other(nested);
    nested();
    other.join();
    EXPECT_EQ(calls.load(), 2u * 8 * 8);
}

TEST(LanePoolTest, ACallThatThrowsEndsTheMapAndThePoolGoesOn) {
    LanePool pool(kThreads);
    EXPECT_THROW(pool.run(1000, 8,
                          [&](size_t i) {
                              if (i == 3) {
                                  throw std::runtime_error("unreadable");
                              }
                          }),
                 std::runtime_error);

    std::set<std::thread::id> threads;
    EXPECT_EQ(squares(pool, 3, 8, threads), (std::vector<size_t>{0, 1, 4}));
}

}  // namespace lane_pool_test
}  // namespace
}  // namespace ombrix
