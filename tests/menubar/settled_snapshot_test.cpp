/*
 * Checks MenuBarScanner::snapshot, which reads the menu bar again after each settle pause until
 * two reads agree, on a simulated Mac built by the BarReaderTest fixture. Each test builds a
 * world, sometimes disturbs it (a bar that never settles, an item still sliding in, the agent
 * quit, trust withdrawn), calls snapshot with a number of re-reads, then checks stability, elapsed
 * time against kSettlePause, item counts, drawn frames and bar order. appItems keeps only the
 * example apps' items, so the counts ignore the system's own records. The last test runs the
 * default scenario on three OS versions and reads it through snapshotFromStatusWindows below
 * version 27.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "menubar/drawn_items_reader.h"
#include "menubar/menu_bar_scanner.h"
#include "support/log_capture.h"
#include "support/menubar/bar_reader_fixture.h"

namespace ombrix {
namespace {
namespace settled_snapshot_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Taken from the scanner, so the timing checks below, which multiply kSettlePause by it, follow
// the scanner's own re-read count.
constexpr int kAttempts = MenuBarScanner::kCatalogReadAttempts;

class SettledSnapshotTest : public testing::BarReaderTest {
protected:
    // The items of the example apps (Control Center's own records come along on every Mac).
    static std::vector<MenuBarItem> appItems(const MenuBarSnapshot& s) {
        std::vector<MenuBarItem> out;
        std::copy_if(s.items.begin(), s.items.end(), std::back_inserter(out), [](const MenuBarItem& i) {
            // The optional is tested before starts_with, since records without a bundle ID would
            // otherwise be dereferenced while empty.
            return i.owner.bundleID && i.owner.bundleID->starts_with("com.example.");
        });
        return out;
    }
};

// Gives three app items: Weather's one, with an explicit identifier, and Clip's two; most tests
// below expect exactly 3 from appItems.
WorldBuilder twoApps() {
    return WorldBuilder()
        .version(27)
        .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().identifier("forecast")))
        .app(AppBuilder("com.example.clip", "Clip").items(2));
}

TEST_F(SettledSnapshotTest, AQuietBarSettlesAtTheFirstReReadAndEveryItemIsDrawn) {
    build(twoApps());
    Instant start = now();
    MenuBarSnapshot s = scanner->snapshot(kAttempts);
    EXPECT_TRUE(s.isStable);
    // The first re-read waits one settle pause, so at least that much time passes.
    EXPECT_GE(now() - start, MenuBarScanner::kSettlePause);
    // Staying under two pauses shows the first re-read already agreed and no second one was taken.
    EXPECT_LT(now() - start, 2 * MenuBarScanner::kSettlePause);
    ASSERT_EQ(appItems(s).size(), 3u);
    for (const MenuBarItem& item : appItems(s)) {
        EXPECT_TRUE(item.drawnFrame) << item.id.description();
    }
    EXPECT_TRUE(std::is_sorted(s.items.begin(), s.items.end(), MenuBarItem::barOrder));
    EXPECT_FALSE(s.systemItems.empty());
    EXPECT_TRUE(s.unmappedDrawn.empty());
    // Unlike snapshotFromStatusWindows, this read leaves the separator layout and the window
    // signature unset.
    EXPECT_FALSE(s.separatorLayout);
    EXPECT_FALSE(s.windowSignature);
}

TEST_F(SettledSnapshotTest, ABarThatNeverSettlesGivesItemsButNoStability) {
    build(twoApps());
    world->setBarNeverSettles(true);
    Instant start = now();
    MenuBarSnapshot s = scanner->snapshot(kAttempts);
    EXPECT_FALSE(s.isStable);
    // No two reads agree, so every allowed re-read is spent: at least kAttempts pauses go by, and
    // the last read's items are still returned.
    EXPECT_GE(now() - start, kAttempts * MenuBarScanner::kSettlePause);
    EXPECT_EQ(appItems(s).size(), 3u);

    // With no re-read allowed nothing can settle.
    world->setBarNeverSettles(false);
    // Zero attempts means no second read to compare with, so even a quiet bar does not count as
    // stable.
    EXPECT_FALSE(scanner->snapshot(0).isStable);
}

TEST_F(SettledSnapshotTest, ANewItemSlidingInSettlesOnceItHoldsStill) {
    build(twoApps());
    // Items of apps launched from now on keep moving for 0.2 s after they first appear.
    world->setNewItemSettleDelay(seconds(0.2));
    world->launch(AppBuilder("com.example.late", "Late").items(1).spec());
    runUntilIdle();
    // Three re-reads 0.12 s apart reach past the slide: the last two agree.
    MenuBarSnapshot s = scanner->snapshot(kAttempts);
    EXPECT_TRUE(s.isStable);
    EXPECT_EQ(appItems(s).size(), 4u);

    world->launch(AppBuilder("com.example.later", "Later").items(1).spec());
    runUntilIdle();
    // A single re-read after one pause ends while the new item is still moving, so the two reads
    // differ.
    EXPECT_FALSE(scanner->snapshot(1).isStable) << "one re-read cannot outlast the slide";
}

TEST_F(SettledSnapshotTest, WithoutTheAgentTheSnapshotCarriesEveryAppsItemsInNameOrder) {
    build(twoApps());
    // Without the agent there are no system items and no drawn frames; the snapshot holds only the
    // apps' own records and is never stable.
    world->quit("com.apple.MenuBarAgent");
    runUntilIdle();
    MenuBarSnapshot s = scanner->snapshot(kAttempts);
    EXPECT_FALSE(s.isStable);
    EXPECT_TRUE(s.systemItems.empty());
    ASSERT_EQ(appItems(s).size(), 3u);
    EXPECT_TRUE(std::is_sorted(s.items.begin(), s.items.end(), MenuBarItem::barOrder));
    // With no frames to order by, barOrder falls back to app names, so Clip comes before Weather.
    EXPECT_EQ(appItems(s).front().owner.name, "Clip");
    for (const MenuBarItem& item : s.items) {
        EXPECT_FALSE(item.drawnFrame);
    }
}

TEST_F(SettledSnapshotTest, UntrustedReadsNothingAndLeavesMemoryAlone) {
    build(twoApps());
    scanner->snapshot(kAttempts);
    // Memory is copied after a trusted read, so the untrusted read can be shown to leave it
    // exactly as it was.
    MenuBarScanner::Memory before = scanner->memory();
    world->setAccessibilityTrusted(false);
    // Captures log entries so the test can show that the refused read writes nothing under
    // "discovery".
    testing::LogCapture log(true);
    MenuBarSnapshot s = scanner->snapshot(kAttempts);
    EXPECT_TRUE(s.lacksAccessibility);
    EXPECT_FALSE(s.isStable);
    EXPECT_TRUE(s.items.empty());
    EXPECT_EQ(scanner->memory(), before);
    EXPECT_TRUE(log.entries("discovery").empty());
}

TEST_F(SettledSnapshotTest, DrawnPIDsFollowTheWrappersInReadOrder) {
    build(twoApps());
    // The result holds one pid per drawn item, so Clip's two items put its pid in twice and
    // Weather's pid appears once.
    std::optional<std::vector<pid_t>> pids =
        DrawnItemsReader::drawnPIDs(platform.accessibility, *platform.workspace, *platform.displays);
    ASSERT_TRUE(pids);
    EXPECT_EQ(std::count(pids->begin(), pids->end(), pid("Clip")), 2);
    EXPECT_EQ(std::count(pids->begin(), pids->end(), pid("Weather")), 1);
}

// The default Mac reads as one stable snapshot on every macOS the program knows.
TEST_F(SettledSnapshotTest, TheDefaultScenarioReadsStableOnMacOS15And26And27) {
    for (int major : {15, 26, 27}) {
        SCOPED_TRACE(major);
        auto loaded = SimScenario::load(SimScenario::defaultScenarioPath());
        ASSERT_TRUE(std::holds_alternative<SimScenario>(loaded));
        SimScenario scenario = std::get<SimScenario>(loaded);
        // macOS 15 is set to minor 6 and the later versions to minor 1; versions below 27 go
        // through the status-window read.
        scenario.version = OSVersion{major, major == 15 ? 6 : 1, 0};
        // Each version gets its own home directory under the runtime's home.
        start(SimWorld::make(scenario, runtime().home() / std::to_string(major)));
        MenuBarSnapshot s = major >= 27 ? scanner->snapshot(kAttempts)
                                        : scanner->snapshotFromStatusWindows(BarContext{}, kAttempts);
        EXPECT_TRUE(s.isStable);
        EXPECT_FALSE(s.items.empty());
        EXPECT_FALSE(s.systemItems.empty());
        long drawn = std::count_if(s.items.begin(), s.items.end(),
                                   [](const MenuBarItem& i) { return i.drawnFrame.has_value(); });
        EXPECT_GT(drawn, 0);
        // Read again at once: the same items in the same order.
        MenuBarSnapshot again = major >= 27 ? scanner->snapshot(kAttempts)
                                            : scanner->snapshotFromStatusWindows(BarContext{}, kAttempts);
        EXPECT_TRUE(again.isStable);
        // Items are compared by their id descriptions, so the second read must give the same items
        // in the same order.
        std::vector<std::string> first, second;
        for (const MenuBarItem& i : s.items) {
            first.push_back(i.id.description());
        }
        for (const MenuBarItem& i : again.items) {
            second.push_back(i.id.description());
        }
        EXPECT_EQ(first, second);
    }
}

}  // namespace settled_snapshot_test
}  // namespace
}  // namespace ombrix
