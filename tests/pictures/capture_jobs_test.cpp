// What a capture job is built from and the waits before a capture, against the simulated Mac on the
// virtual clock.
#include <gtest/gtest.h>

#include "pictures/capture_coordinator.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace capture_jobs_test {

using ItemLayoutMatching::WindowOwner;
using testing::AppBuilder;
using testing::WorldBuilder;

class CaptureJobsTest : public testing::WorldTest {};

// Builds the same two-display world twice, with separate Spaces off and then on. The second
// display sits to the right at x 1512. Only with separate Spaces on does it get a bar of its own,
// so the expected count goes from 1 to 2.
TEST_F(CaptureJobsTest, OnlyScreensWithAMenuBarGiveDisplayBars) {
    for (const bool separate : {false, true}) {
        auto world = build(WorldBuilder()
                               .display(1512, 982, 2, 180.0)
                               .display(1920, 1080, 1, std::nullopt, Point{1512, 0})
                               .separateSpaces(separate));
        const Platform platform = world->platform();
        // The geometry is built from the platform's displays, screens and status bar, and
        // displayBars reads one bar from it per qualifying screen.
        const ScreenGeometry geometry(platform.displays, platform.screens, platform.statusBar);
        const std::vector<CaptureCoordinator::DisplayBar> bars =
            CaptureCoordinator::displayBars(geometry, *platform.screens);
        // ASSERT rather than EXPECT, since bars[0] and, with separate Spaces on, bars[1] are
        // indexed below.
        ASSERT_EQ(bars.size(), separate ? 2u : 1u) << separate;
        EXPECT_EQ(bars[0].bar.minX(), 0);
        EXPECT_EQ(bars[0].bar.minY(), 0);
        EXPECT_EQ(bars[0].bar.size.width, 1512);
        // The bar rectangle is exactly as tall as the bar height it reports, whatever that height
        // is.
        EXPECT_EQ(bars[0].bar.size.height, bars[0].barHeight);
        ASSERT_TRUE(bars[0].notch.has_value());
        // The 180.0 given to the first display comes back as the notch width, within 1 point; the
        // notch starts at the top edge.
        EXPECT_NEAR(bars[0].notch->size.width, 180, 1);
        EXPECT_EQ(bars[0].notch->minY(), 0);
        if (separate) {
            EXPECT_EQ(bars[1].bar.minX(), 1512);
            EXPECT_FALSE(bars[1].notch.has_value());
        }
    }
}

// Pid 12 is marked unresponsive and pid 13 is passed as the third argument. So under a process
// owner the competitors are only what is left: 10 and 11.
TEST_F(CaptureJobsTest, CompetitorsAreTheOtherResponsiveAppsOnlyWhenOneProcessOwnsTheWindows) {
    MenuBarSnapshot snapshot;
    for (pid_t pid : {10, 11, 12, 13}) {
        MenuBarItem item;
        item.pid = pid;
        snapshot.items.push_back(item);
    }
    snapshot.unresponsivePIDs = {12};
    // When the item's own app owns the windows, no pid is a competitor, even with responsive apps
    // present.
    EXPECT_EQ(CaptureCoordinator::competitorPIDs(WindowOwner::itemApp(), snapshot, 13), std::set<pid_t>{});
    EXPECT_EQ(CaptureCoordinator::competitorPIDs(WindowOwner::process(5), snapshot, 13),
              (std::set<pid_t>{10, 11}));

    auto world = build(WorldBuilder().version(26));
    // Below 26 the item app owns the status windows. On 26 without a workspace the owning process
    // is unknown (nullopt). On 26 with a workspace the owner is Control Center's pid.
    EXPECT_EQ(CaptureCoordinator::statusWindowOwner(OSVersionFlags(OSVersion{15, 0, 0}),
                                                    world->platform().workspace.get()),
              WindowOwner::itemApp());
    EXPECT_EQ(CaptureCoordinator::statusWindowOwner(OSVersionFlags(OSVersion{26, 0, 0}), nullptr),
              WindowOwner::process(std::nullopt));
    EXPECT_EQ(CaptureCoordinator::statusWindowOwner(OSVersionFlags(OSVersion{26, 0, 0}),
                                                    world->platform().workspace.get()),
              WindowOwner::process(world->pidOf("com.apple.controlcenter")));
}

// Each case spawns waitForDrawnItems, cancels it at once if asked, then advances 2 virtual
// seconds. That is longer than every limit, so an answer must have arrived.
TEST_F(CaptureJobsTest, SettleWaitsNeedTwoMatchingReadingsWithinTheirLimit) {
    auto world = build(WorldBuilder().version(27).app(AppBuilder("com.example.weather", "Weather").items(1)));
    const Platform platform = world->platform();
    struct Case {
        std::string name;
        std::set<pid_t> pids;
        Duration limit;
        bool cancel;
        bool settled;
        Duration took;
    };
    // The took column is a lower bound on the waits' own pauses. A 40 ms limit fails with no pause
    // at all, while a pid that is never drawn fails after at least 150 ms of its 200 ms limit.
    const std::vector<Case> cases = {
        {"nothing awaited", {}, std::chrono::milliseconds(1500), false, true, std::chrono::milliseconds(120)},
        {"a limit under one look", {}, std::chrono::milliseconds(40), false, false, Duration{0}},
        {"a process never drawn",
         {99999},
         std::chrono::milliseconds(200),
         false,
         false,
         std::chrono::milliseconds(150)},
        {"cancelled", {}, std::chrono::milliseconds(1500), true, false, Duration{0}},
    };
    for (const Case& c : cases) {
        std::optional<bool> answer;
        const Instant started = now();
        Instant ended;
        auto waiter = [&]() -> Task<void> {
            answer = co_await CaptureCoordinator::waitForDrawnItems(c.pids, c.limit, platform.accessibility,
                                                                    platform.workspace);
            ended = now();
        };
        TaskHandle handle = spawn(waiter());
        if (c.cancel) {
            handle.cancel();
        }
        // Time only moves here; the spawned waiter runs as the virtual clock is advanced.
        advance(std::chrono::seconds(2));
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(*answer, c.settled) << c.name;
        // Each agent read spends its own virtual time too; the waits' own pauses are what is counted.
        EXPECT_GE(ended - started, c.took) << c.name;
        // The 50 ms margin above the lower bound leaves room for the virtual time each agent read
        // spends.
        EXPECT_LT(ended - started, c.took + std::chrono::milliseconds(50)) << c.name;
    }

    // A window that shows, then moves, is settled only after two equal readings in a row.
    const uint32_t window = world->screen().items.front().windowNumber;
    std::optional<bool> settled;
    Instant ended;
    const Instant started = now();
    auto waiter = [&]() -> Task<void> {
        settled = co_await CaptureCoordinator::waitForStatusWindows({window}, std::chrono::milliseconds(1500),
                                                                    platform.windowList, platform.displays);
        ended = now();
    };
    spawn(waiter());
    // After 60 ms the item's length changes to 40, which moves its window. The earlier equal
    // readings no longer count, so the wait ends no sooner than 240 ms after it began.
    advance(std::chrono::milliseconds(60));
    world->setItemLength(world->screen().items.front().id, 40);
    advance(std::chrono::seconds(2));
    EXPECT_EQ(settled, true);
    EXPECT_GE(ended - started, std::chrono::milliseconds(240));
}

}  // namespace capture_jobs_test
}  // namespace
}  // namespace ombrix
