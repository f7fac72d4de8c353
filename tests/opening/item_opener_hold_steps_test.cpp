// The steps the holds of an opened icon share, on the virtual clock.
#include <gtest/gtest.h>

#include "item_opener_fixture.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::kApp;
using testing::WorldBuilder;

class HoldStepsTest : public testing::ItemOpenerTest {
protected:
    void SetUp() override {
        // Builds a version 26 world with one app, pid kApp, holding one item; these tests only
        // move the pointer and never open the item.
        make(WorldBuilder().version(26).app(AppBuilder("com.example.a", "A").pid(kApp).items(1)));
    }
};

TEST_F(HoldStepsTest, WaitsWhileThePointerRestsInTheMenuBar) {
    struct Case {
        const char* name;
        Point pointer;
        std::optional<Duration> leavesAfter;
        Duration waited;
    };
    // {700, 10} lies in the menu bar strip and {700, 500} below it. The expected value is what the
    // wait returns: at most 5 s when the pointer stays put, and 1300 ms when the pointer leaves at
    // 1250 ms, the first look after it left.
    const Case cases[] = {
        {"outside every bar", Point{700, 500}, std::nullopt, Duration{0}},
        {"resting in the bar: at most 5 s", Point{700, 10}, std::nullopt, seconds(5)},
        {"leaving the bar: at the next look", Point{700, 10}, milliseconds(1250), milliseconds(1300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->movePointer(c.pointer);
        TimerHandle leave;
        if (c.leavesAfter) {
            leave = Runtime::current().mainLoop().schedule(*c.leavesAfter, [this] {
                world->movePointer(Point{700, 500});
            });
        }
        EXPECT_EQ(await(opener->waitForPointerToLeaveBar()), c.waited);
    }
}

TEST_F(HoldStepsTest, ACancelledPointerWaitEndsAtOnce) {
    world->movePointer(Point{700, 10});
    auto running = run(opener->waitForPointerToLeaveBar());
    runUntilIdle();
    advance(milliseconds(250));
    // Cancelling after 250 ms still lets the task return a value, the time waited so far, rather
    // than leaving it unfinished.
    running.handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(running.finished());
    EXPECT_EQ(*running, milliseconds(250));
}

}  // namespace
}  // namespace ombrix
