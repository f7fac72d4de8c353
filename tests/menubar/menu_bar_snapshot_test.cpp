/*
 * Checks the shared empty MenuBarSnapshot: the same instance on each call, with empty collections,
 * unset flags and optional parts, zero duration, and a takenAt earlier than any real reading.
 */
#include "menubar/menu_bar_snapshot.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace menu_bar_snapshot_test {

TEST(MenuBarSnapshotTest, EmptySnapshotIsBeforeAnyReading) {
    const MenuBarSnapshot& empty = MenuBarSnapshot::empty();
    EXPECT_EQ(&empty, &MenuBarSnapshot::empty());
    EXPECT_TRUE(empty.items.empty() && empty.systemItems.empty() && empty.unmappedDrawn.empty());
    EXPECT_TRUE(empty.statusWindowIDs.empty() && empty.unitWindowIDs.empty());
    EXPECT_FALSE(empty.isStable || empty.hasOverflowButton || empty.lacksAccessibility);
    EXPECT_FALSE(empty.separatorLayout || empty.windowSignature || empty.drawnStateReadAt);
    EXPECT_EQ(empty.duration, Duration(0));
    // -1e9 seconds from 1970 lies over thirty years before it, so any real snapshot's takenAt
    // compares later than this one.
    EXPECT_LT(empty.takenAt, Date::fromTimeIntervalSince1970(-1e9));
    // The time since it can still be taken without overflow.
    Date now = Date::fromTimeIntervalSince1970(1.77e9);
    EXPECT_GT(now - empty.takenAt, Duration(0));
}

}  // namespace menu_bar_snapshot_test
}  // namespace
}  // namespace ombrix
