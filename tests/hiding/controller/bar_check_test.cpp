// ⌘-drags across the divider below macOS 27: a drag of the person's hides or shows the icon's owner, a
// reading that cannot be judged leaves a follow-up scan behind, and what may not cross never does.
#include <gtest/gtest.h>

#include "system_item_fixture.h"

namespace ombrix {
namespace {

constexpr double kHiddenX = 300;
constexpr double kShownX = 700;
constexpr const char* kDragEnded = "a ⌘-drag in the menu bar ended";
constexpr const char* kNotTakenIn = "a ⌘-drag in the menu bar is not taken in yet";

struct Icon {
    std::string owner;
    double x = 0;
    int64_t index = 0;
    pid_t pid = 900;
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
            layout.items.push_back(SeparatorLayout::Item{
                item.id.description(), icon.owner, *item.drawnFrame, false, false, false, {}});
        }
        snapshot.separatorLayout = layout;
        return snapshot;
    }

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
    ASSERT_TRUE(controller->lastCheckedBarLayout());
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
        const std::optional<Date> recorded = controller->lastCheckedBarLayoutAt();
        drag();
        readings->script.push_back(c.reading);
        if (!c.reading.isStable) {
            readings->script.push_back(c.reading);
        }
        // The drag-ended scan brings the reading; 0.3 s after it the next scan judges the drag.
        readings->script.push_back(bar({{"com.example.a", kHiddenX}}));
        advance(HidingController::kBarDragEndedScan +
                (c.reading.isStable ? seconds(0.15) : kUnstableScanTime));
        EXPECT_EQ(controller->lastCheckedBarLayoutAt(), recorded);
        EXPECT_TRUE(preferences->hiddenOwnerIDs().empty());
        advance(HidingController::kBarDragRescan + seconds(0.2));
        EXPECT_EQ(scansFor(kNotTakenIn), 1u);
        EXPECT_EQ(preferences->hiddenOwnerIDs(), std::set<std::string>{"com.example.a"});
        BarDragMonitor::resetSharedState();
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

}  // namespace
}  // namespace ombrix
