/*
 * Tests how the simulated bar reports status windows while they settle, and how a process can
 * refuse accessibility observers. reportedX takes an item's window number from the screen and
 * reads that window's left edge from the window list, while placeOf reads where the screen draws
 * the item. A new item's reported edge slides up to its place over the settle delay, and a bar
 * that never settles keeps the reported edge moving. Fault setters on the world make
 * createObserver fail for one process, or make addNotification refuse one notification.
 */
#include <gtest/gtest.h>

#include "platform/window_list.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_bar_settling_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimBarSettlingTest : public testing::WorldTest {
protected:
    // The left edge of `item`'s status window as the window list reports it now.
    double reportedX(SimWorld& world, SimItemID item) {
        SimWindowNumber window = 0;
        for (const SimStatusItemView& view : world.screen().items) {
            if (view.id == item) {
                window = view.windowNumber;
            }
        }
        std::optional<PropertyListValue> list =
            world.platform().windowList->copyWindowInfoList(WindowListOption::all, 0);
        for (const PropertyListValue& entry : list->asArray().value_or(PropertyListArray{})) {
            WindowInfo info = WindowInfo::read(entry.asDictionary().value_or(PropertyListDictionary{}));
            // info.number is optional, so a window matches only when its number is present and
            // equal.
            if (info.number == window && info.bounds) {
                return info.bounds->minX();
            }
        }
        // Reached when no listed window with bounds carries the item's window number.
        ADD_FAILURE() << "no window for the item";
        return 0;
    }
    double placeOf(SimWorld& world, SimItemID item) {
        for (const SimStatusItemView& view : world.screen().items) {
            if (view.id == item) {
                return view.frame.minX();
            }
        }
        // Returns 0 without a failure when the item has no view on the screen.
        return 0;
    }
};

TEST_F(SimBarSettlingTest, ANewItemSlidesIntoPlaceOverTheSettleDelayWhileTheScreenShowsItInPlace) {
    auto world = build(WorldBuilder().version(26));
    // Set before the launch, so the new app's item slides in under this delay.
    world->setNewItemSettleDelay(seconds(0.5));
    pid_t pid = *world->launch(AppBuilder("com.example.new", "New").items(1).spec());
    runUntilIdle();
    SimItemID item = *world->findItem(pid, "Item-0");
    double place = placeOf(*world, item);
    double first = reportedX(*world, item);
    // The slide runs rightward: just after launch the reported edge is more than 1 pt short of the
    // place, at 0.25 s (half the 0.5 s delay) it lies strictly between, and at 0.5 s it sits
    // exactly on the place.
    EXPECT_LT(first, place - 1);
    advance(seconds(0.25));
    double halfway = reportedX(*world, item);
    EXPECT_GT(halfway, first + 1);
    EXPECT_LT(halfway, place - 1);
    advance(seconds(0.25));
    EXPECT_EQ(reportedX(*world, item), place);
}

TEST_F(SimBarSettlingTest, ABarThatNeverSettlesDiffersBetweenAnyTwoReadingsATenthOfASecondApart) {
    auto world = build(WorldBuilder().version(15).app(AppBuilder("com.example.weather", "Weather").items(1)));
    world->setBarNeverSettles(true);
    SimItemID item = *world->findItem(*world->pidOf("Weather"), "Item-0");
    double previous = reportedX(*world, item);
    // Twenty readings 0.12 s apart cover 2.4 s, and each must differ from the one before by more
    // than 1 pt.
    for (int i = 0; i < 20; ++i) {
        advance(seconds(0.12));
        double next = reportedX(*world, item);
        EXPECT_GT(std::abs(next - previous), 1) << i;
        previous = next;
    }
    // Clearing the flag puts the reported edge back on the drawn place at once.
    world->setBarNeverSettles(false);
    EXPECT_EQ(reportedX(*world, item), placeOf(*world, item));
}

TEST_F(SimBarSettlingTest, AProcessCanRefuseObserversAndSingleNotifications) {
    auto world = build(WorldBuilder().version(27));
    std::shared_ptr<Accessibility> ax = world->platform().accessibility;
    pid_t agent = *world->pidOf("com.apple.MenuBarAgent");
    // Observer creation for this process fails with the given error until the fault is set back to
    // nullopt.
    world->setObserverCreationFault("com.apple.MenuBarAgent", AXError::failure);
    auto refused = ax->createObserver(agent, [](AXUIElement, const std::string&) {});
    ASSERT_TRUE(std::holds_alternative<AXError>(refused));
    EXPECT_EQ(std::get<AXError>(refused), AXError::failure);

    world->setObserverCreationFault("com.apple.MenuBarAgent", std::nullopt);
    // Refuses only AXMoved for this process, with cannotComplete.
    world->setNotificationRefusal("com.apple.MenuBarAgent", false, "AXMoved", AXError::cannotComplete);
    auto made = ax->createObserver(agent, [](AXUIElement, const std::string&) {});
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<AXObserver>>(made));
    std::shared_ptr<AXObserver> observer = std::get<std::shared_ptr<AXObserver>>(made);
    AXUIElement app = ax->createApplication(agent);
    EXPECT_EQ(observer->addNotification(app, "AXMoved"), AXError::cannotComplete);
    // Other notification names still register, and registering the same name a second time on one
    // observer gives notificationAlreadyRegistered.
    EXPECT_EQ(observer->addNotification(app, "AXResized"), AXError::success);
    EXPECT_EQ(observer->addNotification(app, "AXResized"), AXError::notificationAlreadyRegistered);
}

}  // namespace sim_bar_settling_test
}  // namespace
}  // namespace ombrix
