/*
 * Tests WindowCriteria::matches, the predicate that decides whether a window record counts as
 * opened by pressing a menu-bar item. It also covers SystemItemOpening::openedBelowBar, the
 * release-specific rules that MenuSessionMonitor::windowCriteria sets for some owners, and
 * barStrips. The fixture world lists apps with bundle ids, paths and pids, so matches can resolve
 * helper ids and nested bundles through world_.apps(). Each table case starts from a fresh rules()
 * and tweaks at most one field before matching.
 */
#include <gtest/gtest.h>

#include <functional>

#include "menubar/curated_owners.h"
#include "menubar/system_item_opening.h"
#include "menubar/window_criteria.h"
#include "monitor_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace window_criteria_test {

using testing::AppBuilder;
using testing::MonitorWorld;
using testing::WorldBuilder;

// kOwner is the pressed app and kOwn is this program. Windows owned by kOwn never count.
constexpr pid_t kOwner = 900;
constexpr pid_t kOwn = 901;
constexpr pid_t kWindowServer = 151;
// Layer 101 is the pop-up level used for menus in these cases.
constexpr int kPopUp = 101;
// This is one 1440-wide, 24-high menu-bar strip at the top of the screen.
const Rect kBar{0, 0, 1440, 24};
// An answering app is pinned by bundle id and signing team. In the cases, pid 916 is a copy with
// another team and does not count.
const CuratedOwners::SigningPin kSetappPin{"com.setapp.DesktopClient", "MEHY5QF425"};

// Each record gets a fresh id, so an id put in baseline refers to exactly one record.
WindowRecord window(pid_t owner, int layer, Rect bounds, double alpha = 1,
                    std::optional<std::string> ownerName = std::nullopt) {
    // The counter is static and shared by every test, so ids depend on call order. Tests compare
    // only ids of records they made.
    static uint32_t next = 100;
    return WindowRecord{next++, owner, std::move(ownerName), layer, bounds, alpha};
}

class WindowCriteriaTest : public testing::WorldTest {
protected:
    // The apps probe the ownership rules: a helper whose id extends "com.a.b" and "com.a.bc",
    // which extends it by character. They also include an app inside A.app, a path
    // "/Applications/A.appx" that only extends A.app's path as a string, and an unrelated app.
    WindowCriteriaTest()
        : world_(build(
              testing::withSetappCopies(WorldBuilder())
                  .app(AppBuilder("com.a.b", "A").path("/Applications/A.app").pid(kOwner))
                  .app(AppBuilder("com.a.b.helper", "Helper").path("/Applications/Helper.app").pid(910))
                  .app(AppBuilder("com.a.bc", "Bc").path("/Applications/Bc.app").pid(911))
                  .app(AppBuilder("com.inner", "Inner").path("/Applications/A.app/Contents/X.app").pid(912))
                  .app(AppBuilder("com.appx", "Appx").path("/Applications/A.appx").pid(913))
                  .app(AppBuilder("com.unrelated", "Unrelated").pid(914)))) {}

    WindowCriteria rules() const {
        WindowCriteria r;
        r.appPID = kOwner;
        r.bundleIDPrefix = "com.a.b";
        r.bundlePath = "/Applications/A.app";
        r.barStrips = {kBar};
        r.ownPID = kOwn;
        r.answering = {CuratedOwners::AnsweringApp{"com.setapp.DesktopClient", kSetappPin}};
        return r;
    }

    MonitorWorld world_;
};

// The thresholds are traced pairwise. Alpha 0.01 fails and 0.02 passes, and width 3 fails while 4
// passes. A status window from y -1 to 25 lies within the bar grown by 1 pt (-1 to 25) and fails,
// while one from 0 to 26 reaches 2 pt below and passes. The id prefix "com.a.bc" counts, but the
// path "A.appx" does not.
TEST_F(WindowCriteriaTest, EachRuleDecidesItsCaseAndLetsItsNeighbourPass) {
    const Rect menu{100, 24, 200, 300};
    const Rect ordinary{100, 200, 400, 300};
    struct Case {
        const char* name;
        WindowRecord record;
        std::function<void(WindowCriteria&)> tweak;
        bool expected;
    };
    auto none = [](WindowCriteria&) {};
    // This record is built once so that its id can go into baseline and the same record be
    // matched.
    const WindowRecord baselined = window(kOwner, kPopUp, menu);
    const Case cases[] = {
        {"a menu of the app", window(kOwner, kPopUp, menu), none, true},
        {"a desktop-level window", window(kOwner, -1, menu), none, false},
        {"faded to 0.01", window(kOwner, kPopUp, menu, 0.01), none, false},
        {"just above 0.01", window(kOwner, kPopUp, menu, 0.02), none, true},
        {"3x200", window(kOwner, kPopUp, Rect{100, 24, 3, 200}), none, false},
        {"4x200", window(kOwner, kPopUp, Rect{100, 24, 4, 200}), none, true},
        {"the program's own", window(kOwn, kPopUp, menu), none, false},
        {"there before the press", baselined, [&](WindowCriteria& r) { r.baseline = {baselined.id}; }, false},
        {"the icon's status window, inside the bar grown 1 pt", window(kOwner, 25, Rect{300, -1, 30, 26}),
         none, false},
        {"reaching 2 pt below the bar", window(kOwner, 25, Rect{300, 0, 30, 26}), none, true},
        {"a 400x300 ordinary window, not allowed", window(kOwner, 0, ordinary), none, false},
        {"a 400x300 ordinary window, allowed", window(kOwner, 0, ordinary),
         [](WindowCriteria& r) { r.includesNormalWindows = true; }, true},
        {"a 90x300 ordinary window, allowed", window(kOwner, 0, Rect{100, 200, 90, 300}),
         [](WindowCriteria& r) { r.includesNormalWindows = true; }, false},
        {"a pop-up of the window server", window(kWindowServer, kPopUp, menu, 1, "Window Server"), none,
         true},
        {"a pop-up of an unrelated app", window(914, kPopUp, menu), none, false},
        {"a pop-up of an unrelated app, any pop-up", window(914, kPopUp, menu),
         [](WindowCriteria& r) { r.anyPopUpWindow = true; }, true},
        {"a helper by identifier", window(910, 3, menu), none, true},
        {"an identifier that merely extends the owner's", window(911, 3, menu), none, true},
        {"an app inside the owner's bundle", window(912, 3, menu), none, true},
        {"a bundle path that merely extends the owner's", window(913, 3, menu), none, false},
        {"a process that does not run", window(4444, 3, menu), none, false},
        {"an also-owner's large window below the bar", window(914, 3, Rect{100, 30, 320, 400}),
         [](WindowCriteria& r) { r.alsoOwners = {914}; }, true},
        {"an also-owner's window at the dragging level", window(914, 500, Rect{100, 30, 320, 400}),
         [](WindowCriteria& r) { r.alsoOwners = {914}; }, false},
        {"an answering app's ordinary window", window(915, 0, ordinary),
         [](WindowCriteria& r) { r.includesNormalWindows = true; }, true},
        {"an answering app's raised window", window(915, 3, menu), none, false},
        {"another team's copy of the answering app", window(916, 0, ordinary),
         [](WindowCriteria& r) { r.includesNormalWindows = true; }, false},
    };
    // The apps are read once from the fixture world and shared by every case.
    const AnsweringApps apps = world_.apps();
    for (const Case& c : cases) {
        WindowCriteria r = rules();
        // Every case starts from fresh rules, so one case's tweak never carries over to the next.
        c.tweak(r);
        EXPECT_EQ(r.matches(c.record, apps), c.expected) << c.name;
    }
}

// With appOwnsStatusWindows set, a window from y 24 with height 60 ends at 84, which is 60 below
// the bar's bottom at 24, and it counts. Starting at 23, it ends 59 below and fails. Windows at
// the status level, or only 99 wide, fail too.
TEST_F(WindowCriteriaTest, TheAppOwningStatusWindowsCountsOnlyLargeWindowsWellBelowTheBar) {
    WindowCriteria r = rules();
    r.appOwnsStatusWindows = true;
    const AnsweringApps apps = world_.apps();
    EXPECT_TRUE(r.matches(window(kOwner, 3, Rect{100, 24, 320, 60}), apps)) << "ends 60 pt below the bar";
    EXPECT_FALSE(r.matches(window(kOwner, 3, Rect{100, 23, 320, 60}), apps)) << "ends 59 pt below";
    EXPECT_FALSE(r.matches(window(kOwner, r.statusWindowLevel, Rect{100, 24, 320, 400}), apps))
        << "a status-level window";
    EXPECT_FALSE(r.matches(window(kOwner, kPopUp, Rect{100, 24, 99, 400}), apps)) << "narrower than 100";
}

// The strip under the window's centre decides, and the window must reach 60 pt below that strip's
// bottom. The left strip ends at 24, so a window at y 30 needs a height of 54 to reach 84. A
// window above every strip is never counted.
TEST(OpenedBelowBarTest, PicksTheStripUnderTheCentreThenTheLowestAndNeeds60Points) {
    const Rect left{0, 0, 1000, 24};
    const Rect right{1000, 100, 800, 30};  // a second display lower down
    struct Case {
        const char* name;
        Rect window;
        std::vector<Rect> bars;
        bool expected;
    };
    const Case cases[] = {
        {"no strips", Rect{10, 30, 100, 100}, {}, false},
        {"under the left strip, 60 below", Rect{10, 30, 100, 54}, {left, right}, true},
        {"under the left strip, 59 below", Rect{10, 30, 100, 53}, {left, right}, false},
        // Centred under the right strip: its bottom is at 130, so 60 below is 190.
        {"under the right strip", Rect{1100, 130, 100, 59}, {left, right}, false},
        {"under the right strip, far enough", Rect{1100, 130, 100, 60}, {left, right}, true},
        // Under no strip: the lowest strip not below the window decides.
        {"beside every strip", Rect{5000, 50, 100, 140}, {left, right}, true},
        {"beside every strip, above the lower one", Rect{5000, 10, 100, 80}, {left, right}, true},
        {"above every strip", Rect{5000, -300, 100, 200}, {left, right}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemItemOpening::openedBelowBar(c.window, c.bars), c.expected) << c.name;
    }
}

class SpecialOwnersTest : public testing::WorldTest {};

// Only on 26 does the control-center owner get appOwnsStatusWindows, and only then does
// systemuiserver also open in notificationcenterui. Without a bundle id neither applies on any
// release.
TEST_F(SpecialOwnersTest, HoldOnlyOnMacOS26AndOnlyWithABundleIdentifier) {
    for (int major : {15, 26, 27}) {
        MonitorWorld w(build(WorldBuilder().version(major)));
        const WindowCriteria cc =
            w.monitor->windowCriteria(1, "com.apple.ControlCenter", {}, {}, true, {}, {}, false);
        const WindowCriteria siri =
            w.monitor->windowCriteria(1, "com.apple.systemuiserver", {}, {}, true, {}, {}, false);
        const WindowCriteria none = w.monitor->windowCriteria(1, std::nullopt, {}, {}, true, {}, {}, false);
        EXPECT_EQ(cc.appOwnsStatusWindows, major == 26) << major;
        EXPECT_EQ(siri.alsoOpensIn, major == 26 ? std::vector<std::string>{"com.apple.notificationcenterui"}
                                                : std::vector<std::string>{})
            << major;
        EXPECT_FALSE(none.appOwnsStatusWindows || !none.alsoOpensIn.empty()) << major;
    }
}

// On 26 a notificationcenterui window at level 23 counts for siri's icon at 700 by 500, but not at
// 500 by 500.
TEST_F(SpecialOwnersTest, ANotificationCenterWindowCountsForSirisIconFrom600By400) {
    MonitorWorld w(build(WorldBuilder().version(26)));
    const std::optional<pid_t> siri = w.world->pidOf("com.apple.systemuiserver");
    const std::optional<pid_t> nc = w.world->pidOf("com.apple.notificationcenterui");
    ASSERT_TRUE(siri && nc);
    const WindowCriteria rules =
        w.monitor->windowCriteria(*siri, "com.apple.systemuiserver", {}, {}, false, {}, {}, false);
    const AnsweringApps apps = w.apps();
    EXPECT_TRUE(rules.matches(window(*nc, 23, Rect{700, 40, 700, 500}), apps));
    EXPECT_FALSE(rules.matches(window(*nc, 23, Rect{700, 40, 500, 500}), apps));
}

// Two displays are placed side by side with their tops aligned. Each strip starts at y 0 and is at
// least 24 high, and the second starts at x 1440.
TEST_F(SpecialOwnersTest, BarStripsSpanEveryScreenAtLeast24PointsHigh) {
    MonitorWorld w(
        build(WorldBuilder().display(1440, 900).display(1920, 1080, 1, std::nullopt, Point{1440, 0})));
    const std::vector<Rect> strips = MenuSessionMonitor::barStrips(*w.geometry);
    ASSERT_EQ(strips.size(), 2u);
    for (const Rect& strip : strips) {
        EXPECT_GE(strip.height(), 24);
        EXPECT_EQ(strip.minY(), 0) << "both bars at the top of displays aligned at the top";
    }
    EXPECT_EQ(strips[1].minX(), 1440);
}

}  // namespace window_criteria_test
}  // namespace
}  // namespace ombrix
