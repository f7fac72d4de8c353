// ⌘-drags across the divider below macOS 27: a drag of the person's hides or shows the icon's owner, a
// reading that cannot be judged leaves a follow-up scan behind, and what may not cross never does.
#include <gtest/gtest.h>

#include "system_item_fixture.h"

namespace ombrix {
namespace {
namespace bar_check_test {

constexpr double kHiddenX = 300;
constexpr double kShownX = 700;
constexpr const char* kDragEnded = "a ⌘-drag in the menu bar ended";
constexpr const char* kNotTakenIn = "a ⌘-drag in the menu bar is not taken in yet";

constexpr const char* kWrongSide = "an icon is on the wrong side of the separator";

struct Icon {
    std::string owner;
    double x = 0;
    int64_t index = 0;
    pid_t pid = 900;
    // A Control Center icon not yet confirmed as this unit.
    std::optional<std::string> pendingUnit = std::nullopt;
};

class BarCheckTest : public SystemItemTest {
public:
    void makeChecking() { makeTracking({26, 6}, true); }

    // A reading with the divider's right edge at x 510 and these icons; a "system:" owner stands for a
    // system item of Control Center.
    static MenuBarSnapshot bar(const std::vector<Icon>& icons, bool stable = true) {
        MenuBarSnapshot snapshot = reading({}, stable);
        SeparatorLayout layout;
        layout.separator = Rect(500, 0, 10, 24);
        layout.chevron = Rect(900, 0, 22, 24);
        for (const Icon& icon : icons) {
            const bool unit = icon.owner.starts_with("system:");
            MenuBarItem item =
                catalogItem(unit ? "com.apple.controlcenter" : icon.owner, icon.pid, icon.index, icon.x);
            snapshot.items.push_back(item);
            layout.items.push_back(SeparatorLayout::Item{item.id.description(), icon.owner, *item.drawnFrame,
                                                         false, false, false, icon.pendingUnit});
        }
        snapshot.separatorLayout = layout;
        return snapshot;
    }

    // A Mac where com.example.a and com.example.b run, the person hides com.example.a and the system
    // items `units` (shown in every reading through their windows), and the divider holds whatever it
    // is given.
    void makeHolding(std::set<std::string> units = {}) {
        makeTracking({26, 6}, true, true,
                     WorldBuilder()
                         .display(1000, 800)
                         .app(AppBuilder("com.example.a", "A").agent().items(1))
                         .app(AppBuilder("com.example.b", "B").agent().items(1)));
        mechanism->holdsAnything = true;
        shownUnits = std::move(units);
        preferences->setHidden("com.example.a", true);
        preferences->setHiddenSystemItemIDs(shownUnits);
    }
    // The first reading is checked and hiding holds, units included.
    void holdFrom(const std::vector<Icon>& first) {
        // The scan after the apply reads the same bar.
        readings->script.push_back(withUnits(bar(first)));
        publish(withUnits(bar(first)));
        readings->script.clear();
        ASSERT_EQ(controller->state().kind, State::Kind::active);
        ASSERT_TRUE(controller->heldTarget());
        ASSERT_EQ(controller->heldTarget()->hiddenUnitIDs, shownUnits);
        log.clear();
    }
    MenuBarSnapshot withUnits(MenuBarSnapshot snapshot) const {
        uint32_t window = 100;
        for (const std::string& unit : shownUnits) {
            snapshot.unitWindowIDs[unit] = window++;
        }
        return snapshot;
    }
    Icon appIcon(const std::string& bundleID, double x) const {
        return {bundleID, x, 0, *world->pidOf(bundleID)};
    }

    std::set<std::string> shownUnits;

    // A second after the last reading the person ⌘-drags in the bar.
    void drag() {
        advance(seconds(1));
        world->commandDrag(Point{400, 10}, Point{450, 10});
        runUntilIdle();
    }
    // The reading after the drag is `after`, taken 0.6 s later.
    void dragThenRead(const MenuBarSnapshot& after) {
        drag();
        readings->script.push_back(after);
        advance(HidingController::kBarDragEndedScan + seconds(0.2));
    }
};

TEST_F(BarCheckTest, TheFirstReadingOnlyRecordsThenADragHidesTheOwnerAndADragBackShowsIt) {
    makeChecking();
    publish(bar({{"com.example.a", kShownX}}));
    EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());

    dragThenRead(bar({{"com.example.a", kHiddenX}}));
    EXPECT_EQ(scansFor(kDragEnded), 1u);
    EXPECT_EQ(preferences->hiddenOwnerIDs(), std::set<std::string>{"com.example.a"});
    EXPECT_TRUE(noted("you dragged com.example.a to the hidden side: hiding it"));
    EXPECT_EQ(asked("preferences changed"), 1u);

    dragThenRead(bar({{"com.example.a", kShownX}}));
    EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
    EXPECT_TRUE(noted("you dragged com.example.a to the shown side: showing it"));
}

TEST_F(BarCheckTest, ASystemItemDraggedAcrossIsHiddenAndShownUnderItsUnit) {
    makeChecking();
    publish(bar({{"system:sound", kShownX}}));
    dragThenRead(bar({{"system:sound", kHiddenX}}));
    EXPECT_EQ(preferences->hiddenSystemItemIDs(), std::set<std::string>{"system:sound"});
    EXPECT_TRUE(noted("you dragged a system item to the hidden side: hiding it"));
    dragThenRead(bar({{"system:sound", kShownX}}));
    EXPECT_TRUE(preferences->hiddenSystemItemIDs().empty());
    EXPECT_TRUE(noted("you dragged a system item to the shown side: showing it"));
}

TEST_F(BarCheckTest, OwnersThatMayNotHideOrWentBothWaysChangeNothing) {
    struct Case {
        std::string name;
        std::vector<Icon> before;
        std::vector<Icon> after;
    };
    const std::vector<Case> cases{
        {"a path owner", {{"path:/Users/me/Tool", kShownX}}, {{"path:/Users/me/Tool", kHiddenX}}},
        {"the program itself", {{"com.velmorn.ombrix", kShownX}}, {{"com.velmorn.ombrix", kHiddenX}}},
        {"a system owner", {{"com.apple.systemuiserver", kShownX}}, {{"com.apple.systemuiserver", kHiddenX}}},
        {"a unit macOS locks", {{"system:siri", kShownX}}, {{"system:siri", kHiddenX}}},
        {"two icons of one app to both sides",
         {{"com.example.a", kShownX, 0}, {"com.example.a", kHiddenX, 1}},
         {{"com.example.a", kHiddenX, 0}, {"com.example.a", kShownX, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeChecking();
        publish(bar(c.before));
        dragThenRead(bar(c.after));
        EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
        EXPECT_TRUE(preferences->hiddenSystemItemIDs().empty());
        EXPECT_EQ(asked("preferences changed"), 0u);
    }
}

TEST_F(BarCheckTest, PinnedIconsAndIconsOfAppsThatDoNotAnswerNeverCross) {
    for (const bool pinnedByDivider : {true, false}) {
        SCOPED_TRACE(pinnedByDivider ? "pinned" : "unresponsive");
        makeChecking();
        publish(bar({{"com.example.a", kShownX}}));
        MenuBarSnapshot after = bar({{"com.example.a", kHiddenX}});
        if (pinnedByDivider) {
            pinned = {after.separatorLayout->items.front().key};
        } else {
            after.unresponsivePIDs = {900};
        }
        dragThenRead(after);
        EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
        EXPECT_TRUE(controller->lastCheckedBarLayout()->items.front().isPinned);
    }
}

TEST_F(BarCheckTest, AReadingThatCannotBeJudgedRecordsNothingAndScansAgainWhileTheDragIsRecent) {
    struct Case {
        std::string name;
        MenuBarSnapshot reading;
    };
    MenuBarSnapshot withoutLayout = bar({{"com.example.a", kHiddenX}});
    withoutLayout.separatorLayout.reset();
    const std::vector<Case> cases{
        {"unstable", bar({{"com.example.a", kHiddenX}}, false)},
        {"without a layout", withoutLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeChecking();
        publish(bar({{"com.example.a", kShownX}}));
        drag();
        readings->script.push_back(c.reading);
        if (!c.reading.isStable) {
            readings->script.push_back(c.reading);
        }
        // The drag-ended scan brings the reading; 0.3 s after it the next scan judges the drag.
        readings->script.push_back(bar({{"com.example.a", kHiddenX}}));
        advance(HidingController::kBarDragEndedScan +
                (c.reading.isStable ? seconds(0.15) : kUnstableScanTime));
        EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
        // Judged against the layout before the drag, which the reading left as it was: the icon crossed.
        advance(HidingController::kBarDragRescan + seconds(0.2));
        EXPECT_EQ(scansFor(kNotTakenIn), 1u);
        EXPECT_EQ(preferences->hiddenOwnerIDs(), std::set<std::string>{"com.example.a"});
    }
}

TEST_F(BarCheckTest, WithoutARecentDragNothingIsScannedAgainAndACrossingChangesNoChoice) {
    makeChecking();
    publish(bar({{"com.example.a", kShownX}}));
    publish(bar({{"com.example.a", kHiddenX}}, false));
    advance(seconds(1));
    EXPECT_EQ(scansFor(kNotTakenIn), 0u);
    // Crossed without a drag, and no target held: nothing to put back.
    activate();
    publish(bar({{"com.example.a", kHiddenX}}));
    EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
    EXPECT_EQ(asked("an icon is on the wrong side of the separator"), 0u);
}

TEST_F(BarCheckTest, DuringAConflictPauseTheLayoutIsRecordedButNoDragIsTakenIn) {
    makeTracking({26, 6}, true, true);
    publish(bar({{"com.example.a", kShownX}}));
    SimAppSpec other;
    other.bundleIdentifier = "com.surteesstudios.Bartender";
    other.name = "Bartender";
    world->launch(other);
    runUntilIdle();
    controller->requestReconcile("launch");
    runUntilIdle();
    ASSERT_EQ(controller->state().reason.kind, PauseReason::Kind::conflict);
    dragThenRead(bar({{"com.example.a", kHiddenX}}));
    EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
    EXPECT_EQ(controller->lastCheckedBarLayout()->items.front().frame.minX(), kHiddenX);
}

TEST_F(BarCheckTest, AnIconOnTheWrongSideIsPutBackOnlyWhileActiveWithAHeldTarget) {
    struct Case {
        std::string name;
        std::function<void(BarCheckTest&)> arrange;
        size_t reconciles;
    };
    const std::vector<Case> cases{
        {"active with a held target", [](BarCheckTest&) {}, 1},
        {"an apply running", [](BarCheckTest& t) { t.controller->setState(State::applying()); }, 0},
        {"paused by the person", [](BarCheckTest& t) { t.controller->pauseByUser(); }, 0},
        {"active without a held target",
         [](BarCheckTest& t) {
             t.controller->pauseByUser();
             ASSERT_FALSE(t.controller->heldTarget());
             t.activate();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHolding();
        holdFrom({appIcon("com.example.a", kHiddenX), appIcon("com.example.b", kShownX)});
        c.arrange(*this);
        runUntilIdle();
        log.clear();
        // No drag of the person's: macOS put the hidden app's icon on the shown side.
        publish(bar({appIcon("com.example.a", kShownX), appIcon("com.example.b", kShownX)}));
        EXPECT_EQ(asked(kWrongSide), c.reconciles);
        EXPECT_EQ(preferences->hiddenOwnerIDs(), std::set<std::string>{"com.example.a"});
    }
}

TEST_F(BarCheckTest, AnIconThatShowsAUnitTheHeldTargetHidesNeverCrosses) {
    struct Case {
        std::string pendingUnit;
        size_t reconciles;
    };
    // Only the unit the divider is about to hide stays out of the crossings; another pending unit is an
    // icon like any other.
    for (const Case& c : {Case{"system:sound", 0}, Case{"system:display", 1}}) {
        SCOPED_TRACE(c.pendingUnit);
        const Icon shown{"com.apple.controlcenter", kShownX, 5, 900, c.pendingUnit};
        makeHolding({"system:sound"});
        holdFrom({shown});
        Icon hidden = shown;
        hidden.x = kHiddenX;
        publish(withUnits(bar({hidden})));
        EXPECT_EQ(asked(kWrongSide), c.reconciles);
        EXPECT_EQ(controller->lastCheckedBarLayout()->items.front().isPinned, c.reconciles == 0);
    }
}

TEST_F(BarCheckTest, AnIconAPeekShowsIsNotTakenInWhenThePersonDragsAnother) {
    makeHolding();
    holdFrom({appIcon("com.example.a", kHiddenX), appIcon("com.example.b", kShownX)});
    ASSERT_TRUE(controller->grantLease("com.example.a/idx:0", seconds(30), false));
    runUntilIdle();
    ASSERT_TRUE(controller->peek() && controller->peek()->result);
    ASSERT_TRUE(controller->peekKeysShown().contains("com.example.a/idx:0"));

    // The peek put the hidden app's icon beside the chevron; the person drags the other app's icon,
    // not the peeked one, to the hidden side.
    dragThenRead(bar({appIcon("com.example.a", 850), appIcon("com.example.b", kHiddenX)}));
    EXPECT_EQ(preferences->hiddenOwnerIDs(), (std::set<std::string>{"com.example.a", "com.example.b"}));
    EXPECT_TRUE(noted("you dragged com.example.b to the hidden side: hiding it"));
    EXPECT_FALSE(noted("you dragged com.example.a to the shown side: showing it"));
    EXPECT_TRUE(controller->peek());

    // Without a drag, the peeked icon on the shown side is not on the wrong side either.
    log.clear();
    publish(bar({appIcon("com.example.a", 850), appIcon("com.example.b", kHiddenX)}));
    EXPECT_EQ(asked(kWrongSide), 0u);
}

TEST_F(BarCheckTest, APeekedIconDraggedToTheHiddenSideStaysThereAndEndsThePeek) {
    makeHolding();
    holdFrom({appIcon("com.example.a", kHiddenX), appIcon("com.example.b", kShownX)});
    ASSERT_TRUE(controller->grantLease("com.example.a/idx:0", seconds(30), false));
    runUntilIdle();
    publish(bar({appIcon("com.example.a", 850), appIcon("com.example.b", kShownX)}));
    log.clear();
    // The drag starts on the peeked icon (x 850 to 872) and leaves it left of the divider.
    advance(seconds(1));
    world->commandDrag(Point{860, 10}, Point{350, 10});
    runUntilIdle();
    readings->script.push_back(bar({appIcon("com.example.a", 350), appIcon("com.example.b", kShownX)}));
    advance(HidingController::kBarDragEndedScan + seconds(0.2));
    EXPECT_TRUE(noted("you dragged an icon shown beside the chevron: it stays where you put it"));
    EXPECT_FALSE(controller->peek());
    EXPECT_FALSE(controller->peekKeysShown().contains("com.example.a/idx:0"));
    EXPECT_EQ(preferences->hiddenOwnerIDs(), std::set<std::string>{"com.example.a"});
    EXPECT_EQ(asked("preferences changed"), 0u);
}

}  // namespace bar_check_test
}  // namespace
}  // namespace ombrix
