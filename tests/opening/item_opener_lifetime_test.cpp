// An opener that goes away in the middle of an open: its run stops where it waits, nothing of it runs
// against the gone opener, and no click is posted for it, while a click already begun is completed; the
// reveal it held ends with it, so the icon hides again at once.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_lifetime_test {

using testing::HoldsTest;
using Outcome = ItemOpener::OpenOutcome;

class OpenerLifetimeTest : public HoldsTest {
protected:
    // The hidden app, with an opener whose run tries the real strategies, revealing and clicking first.
    void makeOpening() {
        makeHidden();
        preferences->setClicksHiddenIcons(true);
        strategies->record(OpenStrategy::revealThenClick, true, "com.example.a");
        ItemOpener::RequestServices services;
        services.hiding = controller;
        services.catalog = catalog;
        services.preferences = preferences;
        services.permissions = world->platform().permissions;
        reopen(std::move(services));
        drawsAfter(milliseconds(200));
        world->clearQuartzRecords();
    }
    int posted(uint32_t type) const {
        int count = 0;
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            count += record.isPost() && !record.pid && record.event.type == type ? 1 : 0;
        }
        return count;
    }
};

TEST_F(OpenerLifetimeTest, AnOpenerDestroyedBeforeItsClickAnswersCancelledAndClicksNothing) {
    makeOpening();
    auto outcome = std::make_shared<std::optional<Outcome>>();
    TaskHandle request = spawn(opener->open(appItem(), ItemOpener::Action::primary, false),
                               [outcome](Outcome value) { *outcome = std::move(value); });
    // The icon is revealed and not drawn yet: the run waits for it.
    advance(milliseconds(100));
    ASSERT_FALSE(outcome->has_value());
    opener.reset();
    EXPECT_EQ(endReasons(), Strings{"the opener went away"});
    advance(seconds(5));
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(outcome->value().kind, Outcome::Kind::cancelled);
    EXPECT_EQ(posted(HIDEventType::leftMouseDown), 0);
    EXPECT_TRUE(request.isFinished());
    EXPECT_FALSE(drawn()) << "hidden again, not left revealed until the grant runs out";
    EXPECT_EQ(endReasons(), Strings{"the opener went away"}) << "ended once";
}

TEST_F(OpenerLifetimeTest, AClickBegunBeforeTheOpenerWentIsReleased) {
    makeOpening();
    auto outcome = std::make_shared<std::optional<Outcome>>();
    TaskHandle request = spawn(opener->open(appItem(), ItemOpener::Action::primary, false),
                               [outcome](Outcome value) { *outcome = std::move(value); });
    for (int step = 0; step < 3000 && posted(HIDEventType::leftMouseDown) == 0; ++step) {
        advance(milliseconds(1));
    }
    ASSERT_EQ(posted(HIDEventType::leftMouseDown), 1);
    ASSERT_EQ(posted(HIDEventType::leftMouseUp), 0);
    opener.reset();
    advance(seconds(5));
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(outcome->value().kind, Outcome::Kind::cancelled);
    EXPECT_EQ(posted(HIDEventType::leftMouseDown), 1);
    EXPECT_EQ(posted(HIDEventType::leftMouseUp), 1);
    EXPECT_TRUE(request.isFinished());
    EXPECT_EQ(endReasons(), Strings{"the opener went away"});
}

}  // namespace item_opener_lifetime_test
}  // namespace
}  // namespace ombrix
