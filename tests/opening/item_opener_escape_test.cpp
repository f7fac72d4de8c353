// Escape for a misplaced menu: to whom it goes, how it is posted, and what the log line says.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_escape_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::ItemOpenerTest;
using testing::kApp;

// The app with a bundle gets PID 502, and the app with no bundle identifier gets PID 503. kApp's
// PID appears as 501 in the log lines.
constexpr pid_t kOtherApp = 502;
constexpr pid_t kBundleless = 503;

class EscapeTest : public ItemOpenerTest {
protected:
    void SetUp() override {
        makePressing(
            26, {AppBuilder("com.example.b", "B").pid(kOtherApp).item(ItemBuilder()),
                 AppBuilder("com.example.c", "C").noBundleIdentifier().pid(kBundleless).item(ItemBuilder())});
        runUntilIdle();
    }
    // What another app left open, owned by every kind of process the evidence may name.
    MenuSessionMonitor::Evidence evidence() {
        MenuSessionMonitor::Evidence e;
        e.windowIDs = {world->placeWindow(kOtherApp, 101, Rect(400, 24, 120, 60))};
        // The owners list, in mixed order, contains a bundleless app, the program's own PID, a
        // duplicate of the item's app and an unknown PID. Only 501 and 502 receive Escape.
        e.ownerPIDs = {kBundleless, kOtherApp, world->ownPID(), kApp, 9999};
        e.frame = Rect(400, 24, 120, 60);
        return e;
    }
};

TEST_F(EscapeTest, GoesToTheItemsAppAndTheOwnersListedWithABundleInAscendingOrder) {
    struct Case {
        const char* name;
        std::string label;
        bool postingAllowed;
        // Each PID receives a true event then a false event, with the item's app first and then
        // the other owners in ascending order.
        std::vector<std::pair<pid_t, bool>> escapes;
        std::string line;
    };
    const Case cases[] = {
        {"an open",
         testing::kAppID,
         true,
         {{kApp, true}, {kApp, false}, {kOtherApp, true}, {kOtherApp, false}},
         "open com.example.a: it is misplaced (x); Escape sent to 501,502, still open"},
        {"a quiet open",
         OpenerPresses::kQuietLabel,
         true,
         {{kApp, true}, {kApp, false}, {kOtherApp, true}, {kOtherApp, false}},
         "open a shown app: it is misplaced (x); Escape sent to the app, still open"},
        {"posting refused", testing::kAppID, false, {}, "Escape sent to 501,502, still open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The event records and the log are reset so each case is checked on its own.
        world->clearQuartzRecords();
        world->setPostEventAllowed(c.postingAllowed);
        log.clear();
        const Instant start = now();
        // The menu window never closes in this setup, so each call waits out its 500 ms limit.
        awaitDone(presses()->sendEscape(evidence(), kApp, c.label, "it is misplaced (x)"));
        EXPECT_EQ(escapes(), c.escapes);
        EXPECT_TRUE(log.logged(c.line));
        // A menu that stays open is waited for at most 500 ms.
        EXPECT_GE(now() - start, milliseconds(500));
        EXPECT_LE(now() - start, milliseconds(560));
    }
}

TEST_F(EscapeTest, AMenuThatClosesIsLoggedClosedAndEventsThatCannotBeMadeAreNotPosted) {
    auto a = attempt();
    // The menu is opened by a real press, so its window can serve as the evidence.
    ASSERT_EQ(press(a).kind, StrategyResult::Kind::opened);
    const std::vector<SimWindowView> open = menus();
    ASSERT_EQ(open.size(), 1u);
    MenuSessionMonitor::Evidence e;
    e.windowIDs = {open.front().number};
    e.ownerPIDs = {kApp};
    e.frame = open.front().bounds;

    // When events cannot be created, none is recorded and the menu stays open.
    world->setEventCreationFails(true);
    awaitDone(presses()->sendEscape(e, kApp, testing::kAppID, "r"));
    EXPECT_TRUE(escapes().empty());
    EXPECT_TRUE(log.logged("open com.example.a: r; Escape sent to 501, still open"));
    EXPECT_EQ(menus().size(), 1u);

    world->setEventCreationFails(false);
    const Instant start = now();
    awaitDone(presses()->sendEscape(e, kApp, testing::kAppID, "r"));
    EXPECT_EQ(escapes(), (std::vector<std::pair<pid_t, bool>>{{kApp, true}, {kApp, false}}));
    EXPECT_TRUE(log.logged("open com.example.a: r; Escape sent to 501, closed"));
    EXPECT_TRUE(menus().empty());
    // A menu that closes ends the wait early, well before the 500 ms limit.
    EXPECT_LT(now() - start, milliseconds(100));
}

}  // namespace item_opener_escape_test
}  // namespace
}  // namespace ombrix
