// The rules the controller applies to system item units, on each macOS major that differs.
#include <gtest/gtest.h>

#include "controller_fixture.h"

namespace ombrix {
namespace {

TEST_F(HidingControllerTest, HideabilityOfOwnerKeys) {
    struct Case {
        SystemItemUnits::Version version;
        bool latched;
        std::string key;
        bool hideable;
    };
    const std::vector<Case> cases{
        {{26, 6}, false, "com.example.a", true},
        {{26, 6}, false, "", false},
        {{26, 6}, false, "path:/Applications/Tool", false},
        {{26, 6}, false, "COM.VELMORN.Ombrix", false},
        {{26, 6}, false, "COM.APPLE.CONTROLCENTER", false},
        {{26, 6}, false, "com.apple.loginwindow", false},
        {{15, 6}, false, "system:siri", false},
        {{26, 6}, false, "system:siri", false},
        {{27, 2}, false, "system:siri", false},
        {{26, 6}, false, "system:nothing", false},
        {{26, 6}, false, "system:sound", true},
        {{26, 4}, false, "system:sound", false},  // locked below the measured minor
        {{26, 6}, false, "system:wifi", false},
        {{27, 2}, false, "system:wifi", true},
        {{27, 0}, false, "system:sound", false},  // not verified on this minor
        // A removal by macOS stops every unit below 27 and plays no part from 27 on.
        {{26, 6}, true, "system:sound", false},
        {{26, 6}, true, "com.example.a", true},
        {{27, 2}, true, "system:sound", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.text() + " " + c.key + (c.latched ? " latched" : ""));
        make(c.version);
        if (c.latched) {
            preferences->setSystemItemRemoval(SystemItemUnits::Move{"system:sound", date(), "1", {402}});
        }
        EXPECT_EQ(controller->isHideable(c.key), c.hideable);
        EXPECT_EQ(controller->canHide(c.key), c.hideable);
    }
}

TEST_F(HidingControllerTest, UnitOwnersFollowTheMajor) {
    struct Case {
        SystemItemUnits::Version version;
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
        EXPECT_EQ(HidingController::unitOwnerBundleIDs(c.unit, OSVersionFlags(c.version)), c.owners);
    }
}

TEST_F(HidingControllerTest, AUnitIsInTheBarByWindowByItemOrPendingLeftOfTheDividerEdge) {
    const auto layout = [](Rect divider, std::vector<SeparatorLayout::Item> items) {
        MenuBarSnapshot snapshot;
        SeparatorLayout bar;
        bar.separator = divider;
        bar.items = std::move(items);
        snapshot.separatorLayout = bar;
        return snapshot;
    };
    const auto pending = [](double x) {
        return SeparatorLayout::Item{
            "k", "com.apple.controlcenter", Rect(x, 0, 20, 24), false, false, false, "system:sound"};
    };
    const Rect divider(500, 0, 10, 24);
    MenuBarSnapshot byWindow;
    byWindow.unitWindowIDs["system:sound"] = 7;
    struct Case {
        std::string name;
        MenuBarSnapshot snapshot;
        bool inBar;
    };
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
        EXPECT_EQ(HidingController::isUnitInBar("system:sound", c.snapshot), c.inBar);
    }
}

TEST_F(HidingControllerTest, AnOwnerNotRunningNotAnsweringOrNeverNotedIsUnsettled) {
    make({26, 6});
    const Date at = date();
    EXPECT_TRUE(controller->isOwnerUnsettled("com.example.gone", {}, at));
    const pid_t controlCenter = *world->pidOf("com.apple.controlcenter");
    // Running and answering, but its pid was never noted.
    EXPECT_TRUE(controller->isOwnerUnsettled("COM.APPLE.CONTROLCENTER", {}, at));
    EXPECT_TRUE(controller->isOwnerUnsettled("com.apple.controlcenter", {controlCenter}, at));
}

TEST_F(HidingControllerTest, AHiddenUnitCountsInTheBarOnlyWhileItMayBeHidden) {
    make({26, 6});
    MenuBarSnapshot snapshot;
    snapshot.isStable = true;
    snapshot.unitWindowIDs["system:sound"] = 7;
    snapshot.unitWindowIDs["system:siri"] = 8;
    EXPECT_TRUE(controller->keepsUnitHidden("system:sound", snapshot, date()));
    EXPECT_FALSE(controller->keepsUnitHidden("system:siri", snapshot, date()));
    // Missing from a stable read with no earlier trace of it: gone.
    EXPECT_FALSE(controller->keepsUnitHidden("system:display", snapshot, date()));
    snapshot.isStable = false;
    EXPECT_FALSE(controller->keepsUnitHidden("system:display", snapshot, date()));
    preferences->setSystemItemRemoval(SystemItemUnits::Move{"system:sound", date(), "1", {402}});
    EXPECT_FALSE(controller->keepsUnitHidden("system:sound", snapshot, date()));
}

}  // namespace
}  // namespace ombrix
