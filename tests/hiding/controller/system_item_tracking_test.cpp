// The tracking of hidden system items below macOS 27: counting them through moves and owner restarts,
// and the removal latch when macOS takes an item off the bar after a move.
#include <gtest/gtest.h>

#include "system_item_fixture.h"

namespace ombrix {
namespace {
namespace system_item_tracking_test {

constexpr const char* kCameOrWent = "a hidden system item came or went";
constexpr const char* kSound = "system:sound";

using Move = SystemItemUnits::Move;

// Each case starts from a move that meets every condition and changes one field. Only three cases
// latch: the all-default case and the two unset-value cases. An unset value still differs from the
// other side: "(missing)" against "8", or "2" against "(missing)".
TEST_F(SystemItemTest, TheRemovalLatchNeedsEveryConditionOfAMove) {
    struct Case {
        std::string name;
        std::string unit = kSound;
        bool hidden = true;
        bool goneFromBar = true;
        bool ownerUnresponsive = false;
        bool ownerRestartedSinceMove = false;
        // How long before the reads the move is stamped; zero stamps it at the moment the case is
        // set up.
        Duration moveAge{0};
        // The value recorded with the move, then the value read afterwards. The default 2 then 8
        // is a change; the case where both are 2 is not.
        std::string before = "2";
        std::string now = "8";
        bool latches = true;
    };
    const std::vector<Case> cases{
        {.name = "every condition holds"},
        {.name = "not hidden by the person", .hidden = false, .latches = false},
        {.name = "still in the bar", .goneFromBar = false, .latches = false},
        {.name = "not in the table", .unit = "system:nothing", .latches = false},
        {.name = "no visibility default on 26", .unit = "system:wifi", .latches = false},
        {.name = "an owner did not answer", .ownerUnresponsive = true, .latches = false},
        {.name = "the owner restarted since the move", .ownerRestartedSinceMove = true, .latches = false},
        {.name = "read more than 10 s after the move", .moveAge = seconds(9.95), .latches = false},
        {.name = "the value did not change", .now = "2", .latches = false},
        {.name = "an unset value before", .before = "(missing)"},
        {.name = "an unset value now", .now = "(missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tracking per case, so a latch or recorded move from the case before cannot
        // decide this one.
        makeTracking();
        preferences->setHiddenSystemItemIDs(c.hidden ? std::set<std::string>{c.unit}
                                                     : std::set<std::string>{});
        // The unit is first seen in the bar, so its later absence reads as going away after the
        // move.
        publish(units({c.unit}));
        const pid_t owner = controlCenterPID();
        // The move carries the unit, its time, the value before and the owner pids at the move.
        // The restart case records owner + 1, so the owner seen now no longer matches the one
        // recorded.
        moves = {Move{c.unit, date() - c.moveAge, c.before, {c.ownerRestartedSinceMove ? owner + 1 : owner}}};
        toggle = c.now;
        // An owner listed here did not answer during the read, and that alone keeps the latch from
        // setting.
        const std::vector<pid_t> unresponsive =
            c.ownerUnresponsive ? std::vector<pid_t>{owner} : std::vector<pid_t>{};
        const std::set<std::string> shown =
            c.goneFromBar ? std::set<std::string>{} : std::set<std::string>{c.unit};
        // The first stable read after the move; it shows the unit only in the still-in-the-bar
        // case.
        publish(units(shown, true, unresponsive));
        // One stable read after the move is never enough.
        EXPECT_FALSE(preferences->systemItemRemoval());
        // The second stable read, with no unresponsive owners, is the one that decides the latch.
        publish(units(shown));
        EXPECT_EQ(preferences->systemItemRemoval().has_value(), c.latches);
        EXPECT_EQ(noted("macOS removed a system item after a move; system items no longer move"), c.latches);
        if (c.latches) {
            EXPECT_EQ(preferences->systemItemRemoval()->unitID, c.unit);
            // With the latch set, system items stop being hideable, including one that is neither
            // hidden nor published in this case.
            EXPECT_FALSE(controller->isHideable("system:display"));
        }
    }
}

// The first stable empty read cannot latch, so the two scripted readings feed the scans that
// follow a move. The first, about 2.2 s on, latches; the second comes 2 s later; no third runs in
// the next 10 s.
TEST_F(SystemItemTest, TheUnitScansBringTheSecondReadThatLatchesAndOnlyAStableReadOfTheUnitClearsIt) {
    makeTracking();
    preferences->setHiddenSystemItemIDs({kSound});
    publish(units({kSound}));
    moves = {Move{kSound, date(), "2", {controlCenterPID()}}};
    toggle = "8";
    publish(units({}));
    EXPECT_FALSE(preferences->systemItemRemoval());
    // One scripted empty reading per scan, so each scan sees the unit still absent.
    readings->script.push_back(units({}));
    readings->script.push_back(units({}));
    advance(seconds(2.2));
    EXPECT_EQ(scansFor("a hidden system item moved"), 1u);
    EXPECT_TRUE(preferences->systemItemRemoval());
    advance(seconds(2));
    EXPECT_EQ(scansFor("a hidden system item moved"), 2u);
    advance(seconds(10));
    EXPECT_EQ(scansFor("a hidden system item moved"), 2u);

    // Across a relaunch the latch holds: it lives in the defaults.
    EXPECT_TRUE(Preferences(world->platform().standardDefaults, OSVersionFlags({26, 6})).systemItemRemoval());
    // An unstable read that shows the unit clears nothing; a stable one does.
    scan({units({kSound}, false), units({kSound}, false)});
    // Two unstable reads that show the unit leave the latch in place.
    EXPECT_TRUE(preferences->systemItemRemoval());
    // A stable read that shows the removed unit clears the latch, logs its return and makes the
    // unit hideable again.
    publish(units({kSound}));
    EXPECT_FALSE(preferences->systemItemRemoval());
    EXPECT_TRUE(noted("the system item macOS removed is back: system items move again"));
    EXPECT_TRUE(controller->isHideable(kSound));
}

// Stable reads settle counting at once. The request count goes 1, 2, 2, 3 as the hidden set seen
// is two units, then one, the same one, then two again.
TEST_F(SystemItemTest, AHiddenUnitMissingFromAStableReadStopsCountingAtOnceAndCountsAgainWhenBack) {
    makeTracking();
    preferences->setHiddenSystemItemIDs({kSound, "system:display"});
    publish(units({kSound, "system:display"}));
    // Seeing the two hidden units for the first time is itself a change, hence one request before
    // anything goes missing.
    EXPECT_EQ(asked(kCameOrWent), 1u);
    publish(units({"system:display"}));
    EXPECT_EQ(asked(kCameOrWent), 2u);
    // Nothing changed: no request.
    publish(units({"system:display"}));
    EXPECT_EQ(asked(kCameOrWent), 2u);
    publish(units({kSound, "system:display"}));
    EXPECT_EQ(asked(kCameOrWent), 3u);
}

// Unstable reads keep a missing hidden unit counted for 30 s from when it went missing. A read at
// 29 s changes nothing; the first unstable read at 31 s makes the one request.
TEST_F(SystemItemTest, AHiddenUnitMissingFromUnstableReadsCountsForThirtySeconds) {
    makeTracking();
    preferences->setHiddenSystemItemIDs({kSound});
    publish(units({kSound}));
    log.clear();
    // Unstable scans, each read twice: the later ones are the catalog's follow-ups a second apart and
    // the grace scan 10.5 s after the unit went missing.
    const Date missing = date();
    scan(std::vector<MenuBarSnapshot>(8, units({}, false)));
    advance(seconds(5));
    EXPECT_EQ(asked(kCameOrWent), 0u);
    // Advances to exactly 29 s after the unit went missing, whatever time the scans and the 5 s
    // above used.
    advance(missing + seconds(29) - date());
    scan({units({}, false), units({}, false)});
    EXPECT_EQ(asked(kCameOrWent), 0u);
    advance(seconds(2));
    scan({units({}, false), units({}, false)});
    EXPECT_EQ(asked(kCameOrWent), 1u);
}

// After the owner process restarts, a missing unit stays counted until its grace scan, which runs
// between 10.3 s and 10.7 s after the read. The restart is reported once, and pins are forgotten
// once, for it.
TEST_F(SystemItemTest, AMissingUnitOfAnUnsettledOwnerCountsUntilItsGraceScan) {
    makeTracking();
    preferences->setHiddenSystemItemIDs({kSound});
    publish(units({kSound}));
    EXPECT_EQ(pinsForgotten, 0);  // the first sighting of an owner is no restart
    ASSERT_TRUE(world->restartSystemProcess("com.apple.controlcenter"));
    runUntilIdle();
    // Clears the log so the counts below cover only what happens after the restart.
    log.clear();
    publish(units({}));
    EXPECT_EQ(asked("a system item's owner restarted"), 1u);
    EXPECT_EQ(pinsForgotten, 1);
    EXPECT_EQ(asked(kCameOrWent), 0u);
    advance(seconds(10.3));
    EXPECT_EQ(scansFor("a hidden system item's grace ended"), 0u);
    EXPECT_EQ(asked(kCameOrWent), 0u);
    // By 10.7 s the grace scan has run and stopped counting the unit, with one request and no
    // further forgotten pins.
    advance(seconds(0.4));
    EXPECT_EQ(scansFor("a hidden system item's grace ended"), 1u);
    EXPECT_EQ(asked(kCameOrWent), 1u);
    EXPECT_EQ(pinsForgotten, 1);
}

// With naming, a lone hidden system item with no hidden apps is named ("Hiding Sound"). Other
// mixes are counted, with "item" or "items" and "app" or "apps" by count. Without naming, even the
// lone item is counted.
TEST_F(SystemItemTest, TheStatusLineCountsTheSystemItemsTheDividerHides) {
    const std::string sound = "Hiding Sound";
    struct Case {
        std::set<std::string> apps;
        std::set<std::string> units;
        std::string naming;
        std::string plain;
    };
    const std::vector<Case> cases{
        {{}, {kSound}, sound, "Hiding 1 system item"},
        {{}, {kSound, "system:display"}, "Hiding 2 system items", "Hiding 2 system items"},
        {{"com.example.a"}, {kSound}, "Hiding 1 app and 1 system item", "Hiding 1 app and 1 system item"},
        {{"com.example.a", "com.example.b"},
         {kSound},
         "Hiding 2 apps and 1 system item",
         "Hiding 2 apps and 1 system item"},
        {{"com.example.a"},
         {kSound, "system:display"},
         "Hiding 1 app and 2 system items",
         "Hiding 1 app and 2 system items"},
        {{"com.example.a", "com.example.b"},
         {kSound, "system:display"},
         "Hiding 2 apps and 2 system items",
         "Hiding 2 apps and 2 system items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.naming);
        // A new world per case, with two apps of one item each.
        makeTracking({26, 6}, false, true,
                     WorldBuilder()
                         .display(1000, 800)
                         .app(AppBuilder("com.example.a", "A").items(1))
                         .app(AppBuilder("com.example.b", "B").items(1)));
        mechanism->holdsAnything = true;
        preferences->setHiddenOwnerIDs(c.apps);
        preferences->setHiddenSystemItemIDs(c.units);
        MenuBarSnapshot bar = units(c.units);
        // Both apps' items are in the bar in every case; only the hidden owner IDs decide how many
        // apps the line counts.
        bar.items = {catalogItem("com.example.a", *world->pidOf("com.example.a"), 0, 600.0),
                     catalogItem("com.example.b", *world->pidOf("com.example.b"), 0, 650.0)};
        // The scan after the apply reads the same bar.
        readings->script.push_back(bar);
        publish(bar);
        ASSERT_EQ(controller->state().kind, State::Kind::active);
        // The unit count is the number of hidden system units, whatever the number of hidden apps.
        EXPECT_EQ(controller->hiddenUnitCount(), static_cast<int64_t>(c.units.size()));
        EXPECT_EQ(controller->statusLine(true), c.naming);
        EXPECT_EQ(controller->statusLine(false), c.plain);
    }
}

}  // namespace system_item_tracking_test
}  // namespace
}  // namespace ombrix
