/*
 * Checks signal delivery and the process table in the simulated world. A SIGTERM sent to the
 * program's own pid reaches a subscribed observer only once the run loop drains. With no observer
 * left, the default action ends the process and takes its status items off the screen. probe
 * answers alive, not permitted or no such process according to the pid.
 */
#include <gtest/gtest.h>
#include <csignal>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_processes_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimProcessesTest : public testing::WorldTest {};

TEST_F(SimProcessesTest, SignalsReachTheirObserversOrEndTheProcess) {
    auto world = build();
    Platform platform = world->platform();
    std::vector<int> signals;
    {
        // The Subscription lives only in this block; leaving it drops the observer, which the
        // second send relies on.
        Subscription s = platform.processes->observeSignal(SIGTERM, [&](int sig) { signals.push_back(sig); });
        world->sendSignal(world->ownPID(), SIGTERM);
        // Delivery is queued, so nothing arrives until runUntilIdle drains it.
        EXPECT_TRUE(signals.empty());
        runUntilIdle();
        EXPECT_EQ(signals, std::vector<int>{SIGTERM});
        EXPECT_FALSE(world->ownProcessEnded());
    }
    // Nobody observes it any more: the default action ends the process.
    platform.statusBar->statusItem(20);
    // An own status item exists before this send, so the loop below shows that ending the process
    // removes every item marked isOwn.
    world->sendSignal(world->ownPID(), SIGTERM);
    EXPECT_TRUE(world->ownProcessEnded());
    for (const auto& v : world->screen().items) {
        EXPECT_FALSE(v.isOwn);
    }
}

TEST_F(SimProcessesTest, TheProcessTableKnowsWhoRuns) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.a", "A").pid(777)));
    auto processes = world->platform().processes;
    EXPECT_EQ(processes->probe(777), ProcessProbe::alive);
    EXPECT_EQ(processes->probe(world->ownPID()), ProcessProbe::alive);
    EXPECT_EQ(processes->probe(151), ProcessProbe::notPermitted);
    // Once quit, the pid no longer names a process, so probing it reports noSuchProcess.
    world->quit(777);
    EXPECT_EQ(processes->probe(777), ProcessProbe::noSuchProcess);
    EXPECT_EQ(processes->probe(0), ProcessProbe::alive) << "pid 0 names the caller's process group";
    EXPECT_EQ(processes->currentPID(), world->ownPID());
}

}  // namespace sim_processes_test
}  // namespace
}  // namespace ombrix
