// The system item tracker on its own over a catalog with scripted readings: the owners of units, units
// in a read, owner restarts and the follow-up scans on the virtual clock.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "config/preferences.h"
#include "hiding/controller/system_item_tracker.h"
#include "runtime/runtime.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace system_item_tracker_test {

using testing::reading;
using testing::WorldBuilder;
using Strings = std::vector<std::string>;

// The unit key used by most of these tests.
constexpr const char* kSoundUnit = "system:sound";

// The divider's record of moves and pins, as the test sets it.
class RecordedMoves final : public SystemItemMoves {
public:
    // Hands over the recorded moves and empties them, so each move is seen by one track only.
    std::vector<SystemItemUnits::Move> takeUnitMoves() override { return std::exchange(moves, {}); }
    std::set<std::string> pinnedKeys() const override { return {}; }
    void forgetPins() override { ++pinsForgotten; }

    std::vector<SystemItemUnits::Move> moves;
    int pinsForgotten = 0;
};

class SystemItemTrackerTest : public testing::CatalogTest {
protected:
    // Wires every owner callback into the test's own lists; `ownerRestarted` and
    // `requestReconcile` both append to `reasons`, so their order of calls shows there.
    void make(OSVersion version = {26, 6}) {
        build(WorldBuilder().display(1000, 800), version);
        preferences = std::make_shared<Preferences>(world->platform().standardDefaults, *osVersion);
        SystemItemTracker::Owner owner;
        owner.noteEvent = [this](const std::string& text) { events.push_back(text); };
        owner.requestReconcile = [this](const std::string& reason) { reasons.push_back(reason); };
        // Reads `unhideable` at call time, so a test can change it between checks.
        owner.isHideable = [this](const std::string& key) { return !unhideable.contains(key); };
        owner.ownerRestarted = [this] { reasons.push_back("(owner restarted)"); };
        owner.moves = [this]() -> SystemItemMoves* { return &recorded; };
        SystemItemAccess access;
        // Every visibility default reads as "2", the same value the scripted moves carry.
        access.preferenceValue = [](const SystemItemUnits::VisibilityDefault&) { return std::string("2"); };
        tracker =
            SystemItemTracker::make(catalog, preferences, running, *osVersion, access, std::move(owner));
    }
    // Publishes the reading through the catalog and tracks it, as the controller does on every update.
    void publish(MenuBarSnapshot snapshot) {
        // The reading is queued before the scan is asked for, and the runtime runs until idle so
        // the catalog has published it before `track()` reads it.
        readings->script.push_back(std::move(snapshot));
        catalog->requestScan("test", false);
        runUntilIdle();
        tracker->track();
    }
    // Each shown unit gets its own window id counting up from 100, in the set's sorted order.
    static MenuBarSnapshot units(std::set<std::string> shown) {
        MenuBarSnapshot snapshot = reading({});
        uint32_t window = 100;
        for (const std::string& unit : shown) {
            snapshot.unitWindowIDs[unit] = window++;
        }
        return snapshot;
    }
    // The divider moved a hidden unit, and the next read shows the move.
    void moveHiddenUnit() {
        // The first publish lets the tracker note the unit's owner pids; the move then carries
        // those same pids, so the second track takes it as a move by the current owner and starts
        // the follow-up scans.
        preferences->setHiddenSystemItemIDs({kSoundUnit});
        publish(units({kSoundUnit}));
        recorded.moves = {SystemItemUnits::Move{kSoundUnit, date(), "2", tracker->unitOwnerPIDs(kSoundUnit)}};
        publish(units({kSoundUnit}));
        ASSERT_TRUE(tracker->hasScanTask());
    }
    // The date on the runtime's virtual clock, which `advance` moves.
    static Date date() { return Runtime::current().clock().date(); }
    // How many catalog scans ran for `reason`.
    size_t scansFor(const std::string& reason) const {
        const Strings lines = log.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // Counts only catalog scan lines whose reason appears in parentheses.
            return line.starts_with("scan ") && line.find("(" + reason + ")") != std::string::npos;
        }));
    }

    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<SystemItemTracker> tracker;
    RecordedMoves recorded;
    // The owner keys the owner does not let hide.
    std::set<std::string> unhideable;
    Strings events;
    Strings reasons;
};

// Cases show Control Center owning sound on 15 and 26, Spotlight gaining Control Center as a
// second owner from 26, another owner listed ahead of Control Center on 27, and no owners for an
// unknown unit.
TEST_F(SystemItemTrackerTest, UnitOwnersFollowTheMajor) {
    struct Case {
        OSVersion version;
        std::string unit;
        Strings owners;
    };
    const std::vector<Case> cases{
        {{15, 6}, "system:sound", {"com.apple.controlcenter"}},
        {{26, 6}, "system:sound", {"com.apple.controlcenter"}},
        {{26, 6}, "system:spotlight", {"com.apple.Spotlight", "com.apple.controlcenter"}},
        {{15, 6}, "system:spotlight", {"com.apple.Spotlight"}},
        {{27, 2}, "system:sound", {"com.apple.MenuBarAgent", "com.apple.controlcenter"}},
        {{27, 2}, "system:siri", {"com.apple.systemuiserver", "com.apple.controlcenter"}},
        {{26, 6}, "system:nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.text() + " " + c.unit);
        EXPECT_EQ(SystemItemTracker::unitOwnerBundleIDs(c.unit, OSVersionFlags(c.version)), c.owners);
    }
}

TEST_F(SystemItemTrackerTest, AUnitIsInTheBarByWindowByItemOrPendingLeftOfTheDividerEdge) {
    const auto layout = [](Rect divider, std::vector<SeparatorLayout::Item> items) {
        MenuBarSnapshot snapshot;
        SeparatorLayout bar;
        bar.separator = divider;
        bar.items = std::move(items);
        snapshot.separatorLayout = bar;
        return snapshot;
    };
    // A pending item 20 wide at `x` that names the sound unit in its last field; its middle is at
    // x + 10.
    const auto pending = [](double x) {
        return SeparatorLayout::Item{
            "k", "com.apple.controlcenter", Rect(x, 0, 20, 24), false, false, false, "system:sound"};
    };
    // The divider's right edge is at 500 + 10 = 510.
    const Rect divider(500, 0, 10, 24);
    MenuBarSnapshot byWindow;
    byWindow.unitWindowIDs["system:sound"] = 7;
    struct Case {
        std::string name;
        MenuBarSnapshot snapshot;
        bool inBar;
    };
    // Pending at 489 has its middle at 499, left of 510, and counts; at 500 the middle is 510, on
    // the edge, and does not; a null, flat or infinitely wide divider never lets a pending item
    // count.
    const std::vector<Case> cases{
        {"window", byWindow, true},
        {"nothing", MenuBarSnapshot{}, false},
        {"item",
         layout(Rect::null(), {{"k", "system:sound", Rect::null(), false, false, false, std::nullopt}}),
         true},
        {"pending middle left of the right edge", layout(divider, {pending(489)}), true},
        {"pending middle on the right edge", layout(divider, {pending(500)}), false},
        {"pending with a null divider", layout(Rect::null(), {pending(0)}), false},
        {"pending with a flat divider", layout(Rect(500, 0, 10, 0), {pending(0)}), false},
        {"pending with an infinite divider",
         layout(Rect(0, 0, std::numeric_limits<double>::infinity(), 24), {pending(0)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemItemTracker::isUnitInBar("system:sound", c.snapshot), c.inBar);
    }
}

TEST_F(SystemItemTrackerTest, AHiddenUnitCountsInAReadOnlyWhileItsOwnerLetsItHide) {
    // Siri's owner is made to refuse hiding, while sound's owner allows it.
    make();
    unhideable = {"system:siri"};
    MenuBarSnapshot snapshot = units({kSoundUnit, "system:siri"});
    EXPECT_TRUE(tracker->keepsUnitHidden(kSoundUnit, snapshot, date()));
    EXPECT_FALSE(tracker->keepsUnitHidden("system:siri", snapshot, date()));
    // Missing from a read with no earlier trace of it: gone, stable read or not.
    EXPECT_FALSE(tracker->keepsUnitHidden("system:display", snapshot, date()));
    snapshot.isStable = false;
    EXPECT_FALSE(tracker->keepsUnitHidden("system:display", snapshot, date()));
    // Once sound's owner refuses too, the same read no longer keeps it hidden.
    unhideable.insert(kSoundUnit);
    EXPECT_FALSE(tracker->keepsUnitHidden(kSoundUnit, snapshot, date()));
}

TEST_F(SystemItemTrackerTest, MovesOlderThanTenSecondsAreForgotten) {
    make();
    preferences->setHiddenSystemItemIDs({kSoundUnit});
    publish(units({kSoundUnit}));
    const std::vector<pid_t> owners = tracker->unitOwnerPIDs(kSoundUnit);
    // At the next track the 10-second-old move is dropped at once and the 9-second-old one is
    // kept.
    recorded.moves = {SystemItemUnits::Move{kSoundUnit, date() - seconds(10), "2", owners},
                      SystemItemUnits::Move{kSoundUnit, date() - seconds(9), "2", owners}};
    publish(units({kSoundUnit}));
    ASSERT_EQ(tracker->recentMoves().size(), 1u);
    // 1.5 s later the kept move is 10.5 s old, so the next track forgets it too.
    advance(seconds(1.5));
    publish(units({kSoundUnit}));
    EXPECT_TRUE(tracker->recentMoves().empty());
}

TEST_F(SystemItemTrackerTest, AnOwnerNotRunningNotAnsweringOrNeverNotedIsUnsettled) {
    make();
    const Date at = date();
    // An owner that is not running at all is unsettled.
    EXPECT_TRUE(tracker->isOwnerUnsettled("com.example.gone", {}, at));
    const pid_t controlCenter = *world->pidOf("com.apple.controlcenter");
    // Running and answering, but its pid was never noted.
    EXPECT_TRUE(tracker->isOwnerUnsettled("COM.APPLE.CONTROLCENTER", {}, at));
    // Even given its live pid, Control Center is unsettled, since no publish ever let the tracker
    // note it.
    EXPECT_TRUE(tracker->isOwnerUnsettled("com.apple.controlcenter", {controlCenter}, at));
}

TEST_F(SystemItemTrackerTest, AMoveBringsTwoScansTwoSecondsApart) {
    make();
    moveHiddenUnit();
    // Nothing has been scanned 1.9 s after the move; by 2.1 s the first follow-up scan has run.
    advance(seconds(1.9));
    EXPECT_EQ(scansFor("a hidden system item moved"), 0u);
    advance(seconds(0.2));
    EXPECT_EQ(scansFor("a hidden system item moved"), 1u);
    // A second scan follows 2 s later, and then the scan task ends by itself.
    advance(seconds(2));
    EXPECT_EQ(scansFor("a hidden system item moved"), 2u);
    EXPECT_FALSE(tracker->hasScanTask());
}

TEST_F(SystemItemTrackerTest, StoppingEndsTheScansForGood) {
    make();
    moveHiddenUnit();
    // Stopping drops the pending follow-up scan at once, and five seconds later none has run.
    tracker->stop();
    EXPECT_FALSE(tracker->hasScanTask());
    advance(seconds(5));
    EXPECT_EQ(scansFor("a hidden system item moved"), 0u);
}

TEST_F(SystemItemTrackerTest, AnOwnerRestartTellsTheOwnerThenForgetsThePinsAndAsksForAPass) {
    make();
    // This publish only notes the owner's first pid.
    publish(units({kSoundUnit}));
    // The first sighting of an owner is no restart.
    EXPECT_TRUE(reasons.empty());
    ASSERT_TRUE(world->restartSystemProcess("com.apple.controlcenter"));
    runUntilIdle();
    // The restart gave Control Center a new pid; this track tells the owner first, then asks for a
    // pass, and forgets the pins once.
    publish(units({kSoundUnit}));
    EXPECT_EQ(reasons, (Strings{"(owner restarted)", "a system item's owner restarted"}));
    EXPECT_EQ(recorded.pinsForgotten, 1);
    // Its items count as unsettled until the new pid has settled.
    const Date restarted = date();
    // Right after the restart the owner counts as unsettled; ten seconds later it no longer does.
    EXPECT_TRUE(tracker->isOwnerUnsettled("com.apple.controlcenter", {}, restarted));
    EXPECT_FALSE(tracker->isOwnerUnsettled("com.apple.controlcenter", {}, restarted + seconds(10)));
}

TEST_F(SystemItemTrackerTest, AHiddenUnitCameOrWentAsksOnceAndAMissingOneGetsAGraceScan) {
    make();
    preferences->setHiddenSystemItemIDs({kSoundUnit});
    // The hidden unit appearing asks for one pass, and it counts as hidden.
    publish(units({kSoundUnit}));
    EXPECT_EQ(reasons, Strings{"a hidden system item came or went"});
    EXPECT_EQ(tracker->hiddenUnitIDs(catalog->snapshot()), std::set<std::string>{kSoundUnit});
    // Its disappearance asks for a second pass and starts a grace task.
    publish(units({}));
    // Its owner is long settled: a stable read without it stops counting it at once.
    EXPECT_EQ(reasons.size(), 2u);
    EXPECT_TRUE(tracker->hiddenUnitIDs(catalog->snapshot()).empty());
    EXPECT_TRUE(tracker->hasGraceTask());
    // The grace scan has not run at 10.4 s and has run by 10.6 s.
    advance(seconds(10.4));
    EXPECT_EQ(scansFor("a hidden system item's grace ended"), 0u);
    advance(seconds(0.2));
    EXPECT_EQ(scansFor("a hidden system item's grace ended"), 1u);
}
}  // namespace system_item_tracker_test
}  // namespace
}  // namespace ombrix
