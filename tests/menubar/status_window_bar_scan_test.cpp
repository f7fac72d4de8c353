/*
 * Tests snapshotFromStatusWindows on simulated macOS 15 and 26 through BarReaderTest. In that
 * read, the items come from the apps' own records, and drawn frames and statusWindowIDs come from
 * the window list. Tests vary the fixture's ownChange hook, the number of settle pauses, a newly
 * drawn item still sliding in, faults in the window and display lists, a notch, trust, a hung app,
 * a system item hidden by preference and a quit app. They then check isStable, drawn frames,
 * statusWindowIDs, system items, the discovery log, the identity cache and the scanner's memory.
 * read() passes an empty BarContext; the notch test calls the scanner itself to pass one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "menubar/menu_bar_scanner.h"
#include "support/log_capture.h"
#include "support/menubar/bar_reader_fixture.h"

namespace ombrix {
namespace {
namespace status_window_bar_scan_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Taken from the scanner, so the pause counts below follow its own re-read count.
constexpr int kReadAttempts = MenuBarScanner::kCatalogReadAttempts;

class StatusWindowBarScanTest : public testing::BarReaderTest {
protected:
    MenuBarSnapshot read(int attempts = kReadAttempts) {
        return scanner->snapshotFromStatusWindows(BarContext{}, attempts);
    }
    // Returns a pointer into s.items, valid only while s lives, or null when no item has that
    // bundle ID.
    const MenuBarItem* find(const MenuBarSnapshot& s, const std::string& bundleID) {
        auto it = std::find_if(s.items.begin(), s.items.end(),
                               [&](const MenuBarItem& i) { return i.owner.bundleID == bundleID; });
        return it == s.items.end() ? nullptr : &*it;
    }
};

// The same three app items as the catalog tests, on a chosen major version.
WorldBuilder twoAppsOn(int major) {
    return WorldBuilder()
        .version(major)
        .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().identifier("forecast")))
        .app(AppBuilder("com.example.clip", "Clip").items(2));
}

TEST_F(StatusWindowBarScanTest, AQuietBarIsStableAndEveryItemIsDrawnOnBothWindowOwners) {
    for (int major : {15, 26}) {
        SCOPED_TRACE(major);
        build(twoAppsOn(major));
        MenuBarSnapshot s = read();
        EXPECT_TRUE(s.isStable);
        EXPECT_FALSE(s.lacksAccessibility);
        ASSERT_EQ(s.items.size(), 3u);
        for (const MenuBarItem& item : s.items) {
            EXPECT_TRUE(item.drawnFrame) << item.id.description();
            // Every drawn item's id description is a key of statusWindowIDs.
            EXPECT_TRUE(s.statusWindowIDs.contains(item.id.description()));
        }
        // An item with an identifier is named bundleID/id:identifier.
        EXPECT_EQ(find(s, "com.example.weather")->id.description(), "com.example.weather/id:forecast");
        ASSERT_TRUE(s.separatorLayout);
        ASSERT_TRUE(s.windowSignature);
        // Control Center and the clock are system items, never app items.
        std::vector<std::string> system;
        for (const DrawnItem& d : s.systemItems) {
            system.push_back(d.systemIdentifier.value_or(""));
        }
        std::sort(system.begin(), system.end());
        EXPECT_EQ(system, (std::vector<std::string>{"com.apple.menuextra.clock",
                                                    "com.apple.menuextra.controlcenter"}));
        // Control Center and the clock appear only in systemItems; no app item carries Control
        // Center's bundle ID.
        EXPECT_EQ(find(s, "com.apple.controlcenter"), nullptr);
    }
}

TEST_F(StatusWindowBarScanTest, TheOwnChangeInstantDecidesStability) {
    struct Case {
        const char* name;
        std::optional<double> before;  // seconds before the read began
        bool stampedDuringTheRead;
        bool stable;
    };
    // A stamp 0.4 s old unsettles the read and one 0.6 s old does not, so the cutoff lies between
    // them; a stamp that changes between the two calls always unsettles the read, whatever its
    // age.
    const Case cases[] = {
        {"no change at all", std::nullopt, false, true},
        {"0.4 s before", 0.4, false, false},
        {"0.6 s before", 0.6, false, true},
        {"absent before, present after", std::nullopt, true, false},
        {"0.6 s before and again during", 0.6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(twoAppsOn(15));
        std::optional<Instant> stamp;
        if (c.before) {
            // The stamp is placed relative to the moment the world was built, just before the read
            // starts.
            stamp = now() - seconds(*c.before);
        }
        int calls = 0;
        // The hook is consulted exactly twice per read, which the calls == 2 check confirms.
        ownChange = [&]() -> std::optional<Instant> {
            // The first copy is taken before the scan, the second after it.
            if (++calls == 2 && c.stampedDuringTheRead) {
                return now();
            }
            return stamp;
        };
        EXPECT_EQ(read().isStable, c.stable);
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(StatusWindowBarScanTest, SettlingTakesPausesOnlyUntilTwoListsAgree) {
    build(twoAppsOn(15));
    Instant start = now();
    EXPECT_FALSE(read(0).isStable) << "without a re-read the list never counts as settled";
    // With zero attempts the read takes no pause at all.
    EXPECT_EQ(now() - start, Duration{0});

    start = now();
    EXPECT_TRUE(read().isStable);
    // Exactly one pause: the read stops as soon as two lists agree.
    EXPECT_EQ(now() - start, MenuBarScanner::kSettlePause) << "the first re-read already agrees";

    world->setBarNeverSettles(true);
    start = now();
    MenuBarSnapshot s = read();
    EXPECT_FALSE(s.isStable);
    // No two lists ever agree, so every allowed pause is taken.
    EXPECT_EQ(now() - start, kReadAttempts * MenuBarScanner::kSettlePause);
    EXPECT_EQ(s.items.size(), 3u) << "the last list is still scanned";
}

TEST_F(StatusWindowBarScanTest, ANewlyDrawnItemThatIsStillSlidingInUnsettlesTheRead) {
    build(twoAppsOn(26));
    // New items keep moving for a full second after they appear.
    world->setNewItemSettleDelay(seconds(1));
    world->launch(AppBuilder("com.example.late", "Late").items(1).spec());
    runUntilIdle();
    EXPECT_FALSE(read().isStable);
    // After that second the item holds still and the read settles.
    advance(seconds(1));
    EXPECT_TRUE(read().isStable);
}

TEST_F(StatusWindowBarScanTest, AWindowOrDisplayListThatCannotBeReadGivesNothingDrawnAndNoStability) {
    build(twoAppsOn(15));
    world->setWindowListFault(SimWindowListFault::noList);
    MenuBarSnapshot s = read();
    EXPECT_FALSE(s.isStable) << "two unreadable lists agree, but on nothing";
    // The items are still read from the apps, but nothing is drawn.
    EXPECT_EQ(s.items.size(), 3u);
    for (const MenuBarItem& item : s.items) {
        EXPECT_FALSE(item.drawnFrame);
    }
    // With no window list, no item has a status window entry.
    EXPECT_TRUE(s.statusWindowIDs.empty());

    world->setWindowListFault(SimWindowListFault::none);
    EXPECT_TRUE(read().isStable);
    // Both ways of losing the displays (the count failing, the list failing) make the read
    // unstable.
    for (SimDisplayListFault fault : {SimDisplayListFault::countFails, SimDisplayListFault::listFails}) {
        world->setDisplayListFault(fault);
        EXPECT_FALSE(read().isStable) << "without displays nothing can be in a bar";
    }
}

TEST_F(StatusWindowBarScanTest, AnItemUnderTheNotchKeepsItsEntryButIsNotDrawn) {
    build(twoAppsOn(15));
    MenuBarSnapshot plain = read();
    const MenuBarItem* weather = find(plain, "com.example.weather");
    ASSERT_TRUE(weather && weather->drawnFrame);
    // A camera housing right where the item sits.
    BarContext context;
    Rect f = *weather->drawnFrame;
    // A notch 100 points wide centred on the item's middle, so its middle falls inside the gap.
    context.notches = {Rect(f.midX() - 50, 0, 100, 30)};
    MenuBarSnapshot s = scanner->snapshotFromStatusWindows(context, kReadAttempts);
    weather = find(s, "com.example.weather");
    ASSERT_TRUE(weather);
    EXPECT_FALSE(weather->drawnFrame);
    // The item under the notch loses its drawn frame but keeps its status window entry.
    EXPECT_TRUE(s.statusWindowIDs.contains(weather->id.description()));
}

TEST_F(StatusWindowBarScanTest, UntrustedGivesTheEmptySnapshotWithoutLoggingOrTouchingMemory) {
    build(twoAppsOn(15));
    world->setAccessibilityTrusted(false);
    testing::LogCapture log(true);
    MenuBarSnapshot s = read();
    EXPECT_TRUE(s.lacksAccessibility);
    EXPECT_FALSE(s.isStable);
    EXPECT_TRUE(s.items.empty());
    EXPECT_FALSE(s.windowSignature);
    EXPECT_TRUE(log.entries("discovery").empty());
    // The untrusted read records no pids with items in the scanner's memory.
    EXPECT_TRUE(scanner->memory().pidsWithItems.empty());
}

TEST_F(StatusWindowBarScanTest, TheOwnProcessIsNeverReadAndAStableReadLogsItsLines) {
    // The hung app has no items, so it can only show up as unresponsive.
    build(twoAppsOn(15).app(AppBuilder("com.example.hung", "Hung").hung()));
    testing::LogCapture log(true);
    MenuBarSnapshot s = read();
    EXPECT_TRUE(s.isStable);
    // The hung app is listed as unresponsive, and the read is still stable.
    EXPECT_EQ(s.unresponsivePIDs, std::vector<pid_t>{pid("Hung")});
    for (const MenuBarItem& item : s.items) {
        EXPECT_NE(item.pid, world->ownPID());
    }
    std::vector<LogEntry> lines = log.entries("discovery");
    ASSERT_FALSE(lines.empty());
    // The last discovery line sums the read: the 3 items all drawn, the clock and Control Center
    // as the 2 system items, and Hung as the 1 unresponsive app.
    EXPECT_TRUE(
        lines.back().message.starts_with("snapshot from status windows: 3 items (3 drawn), 2 system, 0 "
                                         "unmapped, stable true, 1 unresponsive, "))
        << lines.back().message;
}

TEST_F(StatusWindowBarScanTest, OnMacOS15ASystemItemSwitchedOffKeepsItsItemButLeavesTheLayout) {
    build(WorldBuilder()
              .version(15)
              .systemItem(ItemBuilder().identifier("com.apple.menuextra.sound").symbol("speaker.wave.2"))
              .domainValue("com.apple.controlcenter", "NSStatusItem Visible Sound", int64_t{0}));
    MenuBarSnapshot s = read();
    auto sound = std::find_if(s.items.begin(), s.items.end(), [](const MenuBarItem& i) {
        return i.axIdentifier == std::optional<std::string>("com.apple.menuextra.sound");
    });
    ASSERT_NE(sound, s.items.end());
    std::string key = sound->id.description();
    // The hidden item is still read from its owner, but it has no status window entry.
    EXPECT_FALSE(s.statusWindowIDs.contains(key));

    // Turning the preference back on brings the entry back.
    world->setDomainValue("com.apple.controlcenter", "NSStatusItem Visible Sound", int64_t{1});
    s = read();
    EXPECT_TRUE(s.statusWindowIDs.contains(key));
}

TEST_F(StatusWindowBarScanTest, APrunedProcessLeavesTheIdentityCacheAndTheScannersMemory) {
    build(twoAppsOn(15));
    read();
    // The cache size is taken after a first read, before Clip quits.
    std::size_t cached = identities->count();
    pid_t clip = pid("Clip");
    EXPECT_TRUE(scanner->memory().pidsWithItems.contains(clip));
    world->quit("Clip");
    runUntilIdle();
    MenuBarSnapshot s = read();
    EXPECT_FALSE(scanner->memory().pidsWithItems.contains(clip));
    // The cache shrinks by exactly one when Clip is pruned, even though Clip had two items.
    EXPECT_EQ(identities->count(), cached - 1);
    // Only Weather's item remains.
    EXPECT_EQ(s.items.size(), 1u);
}

}  // namespace status_window_bar_scan_test
}  // namespace
}  // namespace ombrix
