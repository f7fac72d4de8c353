#include "sim/sim_pid_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrix {
namespace {
namespace sim_pid_allocator_test {

std::vector<std::optional<pid_t>> take(SimPidAllocator& pids, int count) {
    std::vector<std::optional<pid_t>> taken;
    for (int i = 0; i < count; ++i) {
        taken.push_back(pids.allocate());
    }
    return taken;
}

TEST(SimPidAllocatorTest, CountsUpWrapsAndSkipsPidsInUse) {
    SimPidAllocator pids(1, 5);
    pids.reserve(3);  // chosen by its process
    EXPECT_EQ(take(pids, 2), (std::vector<std::optional<pid_t>>{1, 2}));
    pids.release(1);
    // An ended process's pid comes back only after the wrap.
    EXPECT_EQ(take(pids, 3), (std::vector<std::optional<pid_t>>{4, 5, 1}));
    // Every pid is in use: nothing is handed out, never 0.
    EXPECT_EQ(pids.allocate(), std::nullopt);
    pids.release(4);
    pids.release(4);  // twice changes nothing
    pids.release(2);
    EXPECT_EQ(take(pids, 3), (std::vector<std::optional<pid_t>>{2, 4, std::nullopt}));
}

TEST(SimPidAllocatorTest, PidsOutsideTheRangeAreLeftAlone) {
    SimPidAllocator pids(10, 11);
    pids.reserve(151);
    pids.release(0);
    pids.release(12);
    EXPECT_EQ(take(pids, 3), (std::vector<std::optional<pid_t>>{10, 11, std::nullopt}));
}

TEST(SimPidAllocatorTest, FreedNeighboursJoinIntoOneRun) {
    SimPidAllocator pids(1, 6);
    take(pids, 6);
    for (pid_t pid : {2, 4, 3, 5}) {
        pids.release(pid);
    }
    // The cursor wrapped to 1, which is taken: the run 2..5 is handed out in order.
    EXPECT_EQ(take(pids, 5), (std::vector<std::optional<pid_t>>{2, 3, 4, 5, std::nullopt}));
}

}  // namespace sim_pid_allocator_test
}  // namespace
}  // namespace ombrix
