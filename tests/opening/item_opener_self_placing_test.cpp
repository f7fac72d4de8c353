// Learning on macOS 27 whether an app places what its icon opens at the icon itself.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_self_placing_test {

using testing::ItemOpenerTest;
using testing::kApp;
using testing::kAppID;
using Kind = StrategyResult::Kind;

// Checks when learnSelfPlacing changes the strategies' set of self-placing apps after a press that
// opened. Each case presses the app's icon and hands the result, item frame and attempt to
// learnSelfPlacing. It then checks that the set is untouched 490 ms later and decided by 510 ms. A
// window left standing away from the icon adds the app, and one at the icon removes it. A
// secondary open, a fallen-back placement, the system item, a missing item frame, a closed result,
// a menu that moved far below the bar, or a version below 27 leaves the set as it was.
class SelfPlacingTest : public ItemOpenerTest {};

TEST_F(SelfPlacingTest, JudgedHalfASecondAfterTheOpenWhereItsLargestWindowStands) {
    // The store keeps the apps whose menus open away from their icons.
    enum class Noted { nothing, atIcon, awayFromIcon };
    // One press per case. By default it is a version 27 primary open whose menu stays at the icon,
    // with the item frame given.
    struct Case {
        const char* name;
        int major = 27;
        SimMenuBehaviour behaviour;
        ItemOpener::Action action = ItemOpener::Action::primary;
        bool fellBack = false;
        bool spotlight = false;
        bool withItemFrame = true;
        bool closed = false;
        // What the case expects the judgement to do to the app's entry; nothing means the set must
        // end as it began.
        Noted noted = Noted::nothing;
    };
    std::vector<Case> cases{
        {.name = "at its icon", .noted = Noted::atIcon},
        {.name = "along the bar away from its icon", .noted = Noted::awayFromIcon},
        {.name = "a menu that moved far below the bar"},
        {.name = "an ordinary window far below the bar", .noted = Noted::awayFromIcon},
        {.name = "a secondary open", .action = ItemOpener::Action::secondary},
        {.name = "a placement that fell back", .fellBack = true},
        {.name = "Spotlight", .spotlight = true},
        {.name = "no item frame", .withItemFrame = false},
        {.name = "what opened closed again", .closed = true},
        {.name = "below macOS 27", .major = 26},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePressing(c.major);
        const Rect item = itemFrame();
        const double bar = displays().front().bar.maxY();
        const std::string name = c.name;
        // The case name picks which menu behaviour replaces the default one at the icon; the
        // frames are placed relative to the item frame and the bar's bottom edge.
        if (name == "along the bar away from its icon") {
            c.behaviour.frame = Rect(item.minX() - 400, bar, 120, 54);
        } else if (name == "a menu that moved far below the bar") {
            // The menu starts at the icon and moves 200 points below the bar at 200 ms, before the
            // judgement; this case leaves the set as it was.
            c.behaviour.moves = {{milliseconds(200), Rect(item.minX(), bar + 200, 120, 54)}};
        } else if (name == "an ordinary window far below the bar") {
            c.behaviour.frame = Rect(item.minX() - 100, bar + 200, 300, 200);
            // Layer 0 makes this an ordinary window rather than a menu, and unlike the moved menu
            // it still counts as away from the icon.
            c.behaviour.layer = 0;
        }
        world->setMenuBehaviour(itemID(), c.behaviour);
        // Start from the opposite of what an open at the icon notes.
        strategies->setSelfPlacing(c.noted == Noted::awayFromIcon, kAppID);
        // Taken after the seeding, so an expectation of nothing means the set equals the seeded
        // state.
        const std::set<std::string> before = strategies->selfPlacing();

        auto a = attempt(c.spotlight ? OpenerPresses::kSystemItemLabel : kAppID);
        a.action = c.action;
        a.placementFellBack = c.fellBack;
        StrategyResult result = press(a);
        ASSERT_EQ(result.kind, Kind::opened) << result.reason;
        // Set only after the press, so learnSelfPlacing alone sees the app as a system owner and
        // the item as the system's, and learns nothing.
        if (c.spotlight) {
            systemOwners = {kAppID};
            a.item.axIdentifier = "spotlight";
        }
        if (c.closed) {
            result.evidence->didClose = true;
        }
        const std::optional<Rect> itemFrameGiven = c.withItemFrame ? std::optional<Rect>(item) : std::nullopt;
        awaitDone(presses()->learnSelfPlacing(result, itemFrameGiven, a));
        // The judgement falls between 490 and 510 ms after learnSelfPlacing returns; until then
        // the set must still equal the snapshot.
        advance(milliseconds(490));
        EXPECT_EQ(strategies->selfPlacing(), before);
        advance(milliseconds(20));
        switch (c.noted) {
            case Noted::nothing:
                EXPECT_EQ(strategies->selfPlacing(), before);
                break;
            case Noted::atIcon:
                EXPECT_FALSE(strategies->selfPlacing().contains(kAppID));
                break;
            case Noted::awayFromIcon:
                EXPECT_TRUE(strategies->selfPlacing().contains(kAppID));
                break;
        }
        // Cleared so the system owner does not carry into the next case.
        systemOwners.clear();
    }
}

}  // namespace item_opener_self_placing_test
}  // namespace
}  // namespace ombrix
