/*
 * Tests for parallelMap, a task run with spawn, and parallelMapBlocking, which returns directly,
 * both on virtual time. The results keep input order, and under test the calls run one after
 * another in input order. A limit below one means one lane. Each lane keeps its own time: spend
 * inside a call moves only that lane. When the map ends, the clock jumps to the end of its longest
 * lane. A map inside a lane counts toward that lane only.
 */
#include "runtime/parallel_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace parallel_map_test {

using testing::RuntimeTest;

class ParallelMapTest : public RuntimeTest {};

TEST_F(ParallelMapTest, ResultsKeepInputOrderAndCallsRunInInputOrderUnderTest) {
    std::vector<int> calls;
    std::optional<std::vector<std::string>> results;
    // spawn starts the task and hands its result to the second closure; nothing runs until
    // runUntilIdle drives the loop.
    spawn(parallelMap(std::vector<int>{5, 3, 9, 1}, 8,
                      [&](const int& value) {
                          calls.push_back(value);
                          return std::to_string(value * 2);
                      }),
          [&](std::vector<std::string> out) { results = std::move(out); });
    runUntilIdle();
    // Even with eight lanes allowed, the calls run in input order one at a time under test, so
    // this order is fixed.
    EXPECT_EQ(calls, (std::vector<int>{5, 3, 9, 1}));
    EXPECT_EQ(results, (std::vector<std::string>{"10", "6", "18", "2"}));
}

TEST_F(ParallelMapTest, EmptyInputAndNonPositiveLimit) {
    EXPECT_TRUE(parallelMapBlocking(std::vector<int>{}, 8, [](const int& v) { return v; }).empty());
    // A limit of 0 still maps every element, on a single lane.
    EXPECT_EQ(parallelMapBlocking(std::vector<int>{1, 2}, 0, [](const int& v) { return v + 1; }),
              (std::vector<int>{2, 3}));
}

// How long a map takes on virtual time when each call spends its input's cost.
struct LaneCase {
    const char* name;
    std::vector<int> costsInMilliseconds;
    int maxConcurrent;
    // The end of the longest lane, measured from the start of the map.
    double expectedMilliseconds;
};

class ParallelMapLaneTest : public RuntimeTest, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(ParallelMapLaneTest, TheMapTakesAsLongAsItsLongestLane) {
    const LaneCase& c = GetParam();
    const Instant start = now();
    auto results = parallelMapBlocking(c.costsInMilliseconds, c.maxConcurrent, [](const int& cost) {
        // spend here moves only the time of the lane running this call, not the shared clock.
        Runtime::current().spend(milliseconds(cost));
        return cost;
    });
    EXPECT_EQ(results, c.costsInMilliseconds);
    EXPECT_EQ(toMilliseconds(now() - start), c.expectedMilliseconds);
}

// Worked cases: sixteen 50 ms calls on eight lanes give two per lane, so 100 ms; on one lane they
// add up to 800 ms; 10, 30 and 20 ms on eight lanes each get a lane, so the longest, 30 ms, sets
// the total.
INSTANTIATE_TEST_SUITE_P(
    Lanes, ParallelMapLaneTest,
    ::testing::Values(LaneCase{"SixteenEvenCallsOnEightLanes", std::vector<int>(16, 50), 8, 100},
                      LaneCase{"LimitBelowOneIsOneLane", std::vector<int>(16, 50), 0, 800},
                      // 300 | 100 100 100, then 50 goes to the first lane free: both are at 300.
                      LaneCase{"UnevenCostsGoToTheLaneFreeFirst", {300, 100, 100, 100, 50}, 2, 350},
                      LaneCase{"FewerCallsThanLanes", {10, 30, 20}, 8, 30}, LaneCase{"NoCalls", {}, 8, 0}),
    [](const ::testing::TestParamInfo<LaneCase>& param) { return std::string(param.param.name); });

TEST_F(ParallelMapTest, ACallReadsItsLanesOwnTimeAndTheClockMovesOnlyAtTheEnd) {
    const Instant start = now();
    std::vector<double> startedAt;
    parallelMapBlocking(std::vector<int>{300, 100, 100, 100, 50}, 2, [&](const int& cost) {
        // Inside a call, the clock reads the lane's own time, not the shared clock.
        startedAt.push_back(toMilliseconds(Runtime::current().clock().now() - start));
        Runtime::current().spend(milliseconds(cost));
        return 0;
    });
    // Worked: 300 starts lane one at 0; the three 100s run on lane two at 0, 100 and 200; both
    // lanes are free at 300, where 50 starts and ends at 350.
    EXPECT_EQ(startedAt, (std::vector<double>{0, 0, 100, 200, 300}));
    EXPECT_EQ(now() - start, milliseconds(350));

    // After the map, time spent outside any lane moves the clock again.
    Runtime::current().spend(milliseconds(5));
    EXPECT_EQ(now() - start, milliseconds(355));
}

TEST_F(ParallelMapTest, SpendsNestInsideALane) {
    const Instant start = now();
    auto readMs = [&] { return toMilliseconds(Runtime::current().clock().now() - start); };
    std::vector<double> firstLane;
    std::vector<double> innerStarts;
    double secondLaneAfterInnerMap = -1;
    parallelMapBlocking(std::vector<int>{0, 1}, 2, [&](const int& which) {
        if (which == 0) {
            // Two spends in one call add up in its lane.
            Runtime::current().spend(milliseconds(20));
            firstLane.push_back(readMs());
            Runtime::current().spend(milliseconds(30));
            firstLane.push_back(readMs());
        } else {
            // A map inside a lane: four calls of 30 ms on two lanes add 60 ms to this lane.
            parallelMapBlocking(std::vector<int>{30, 30, 30, 30}, 2, [&](const int& cost) {
                innerStarts.push_back(readMs());
                Runtime::current().spend(milliseconds(cost));
                return 0;
            });
            secondLaneAfterInnerMap = readMs();
            Runtime::current().spend(milliseconds(5));
        }
        return 0;
    });
    EXPECT_EQ(firstLane, (std::vector<double>{20, 50}));
    // The inner map starts from this lane's 0: its two lanes begin at 0, then at 30, ending at 60.
    EXPECT_EQ(innerStarts, (std::vector<double>{0, 0, 30, 30}));
    EXPECT_EQ(secondLaneAfterInnerMap, 60);
    // The second lane ends at 60 + 5 = 65 and the first at 50, so the clock lands on the longer
    // one.
    EXPECT_EQ(now() - start, milliseconds(65));
}

TEST_F(ParallelMapTest, ATasksMapSpendsItsLanesSideBySideToo) {
    const Instant start = now();
    std::optional<std::vector<int>> results;
    // Same arithmetic as the blocking case: two 50 ms calls per lane on eight lanes make 100 ms.
    spawn(parallelMap(std::vector<int>(16, 50), 8,
                      [](const int& cost) {
                          Runtime::current().spend(milliseconds(cost));
                          return cost;
                      }),
          [&](std::vector<int> out) { results = std::move(out); });
    runUntilIdle();
    EXPECT_EQ(results, std::vector<int>(16, 50));
    EXPECT_EQ(now() - start, milliseconds(100));
}

}  // namespace parallel_map_test
}  // namespace
}  // namespace ombrix
