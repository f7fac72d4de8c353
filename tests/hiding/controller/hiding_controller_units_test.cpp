// Which owner keys the controller lets hide, and which hidden units count, on each macOS major that
// differs.
#include <gtest/gtest.h>

#include "controller_fixture.h"

namespace ombrix {
namespace {
namespace hiding_controller_units_test {

TEST_F(HidingControllerTest, HideabilityOfOwnerKeys) {
    struct Case {
        OSVersion version;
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

TEST_F(HidingControllerTest, AHiddenUnitCountsInTheBarOnlyWhileItMayBeHidden) {
    make({26, 6});
    preferences->setHiddenSystemItemIDs({"system:sound", "system:siri", "system:display"});
    MenuBarSnapshot snapshot = reading({});
    snapshot.unitWindowIDs["system:sound"] = 7;
    snapshot.unitWindowIDs["system:siri"] = 8;
    readings->script.push_back(snapshot);
    catalog->requestScan("test", false);
    runUntilIdle();
    // Siri may not be hidden here; the display's unit is missing from a stable read with no earlier
    // trace of it: gone.
    EXPECT_EQ(controller->hiddenUnitIDsNow(), std::set<std::string>{"system:sound"});
    preferences->setSystemItemRemoval(SystemItemUnits::Move{"system:sound", date(), "1", {402}});
    EXPECT_TRUE(controller->hiddenUnitIDsNow().empty());
}

}  // namespace hiding_controller_units_test
}  // namespace
}  // namespace ombrix
