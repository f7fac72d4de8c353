// Below macOS 27: the watch of a proxy beside the chevron from its begin to its end, as scripted runs over
// a simulated Mac on the virtual clock.
#include <gtest/gtest.h>

#include "showing_fixture.h"

namespace ombrix::testing {
namespace {
namespace showing_proxy_test {

class ShowingProxyTest : public ShowingLifecycleTest {
public:
    // Where the chevron draws Mail's proxy (Cocoa): at the top of the first screen, or off every screen,
    // where it has no room.
    static constexpr Rect kProxyInBar{1200, 876, 26, 24};
    static constexpr Rect kProxyOffScreen{-500, 876, 26, 24};
    // The pointer on the proxy, window-server coordinates.
    static constexpr Point kOnProxy{1210, 10};

    // Mail's showing, begun; `frame` none leaves the proxy undrawn.
    std::shared_ptr<Showing> proxyBegun(std::optional<Rect> frame = kProxyInBar) {
        makeShowings(26);
        if (frame) {
            host->frames[kMail] = *frame;
        }
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceUntil([&] { return showing->didStart; });
        EXPECT_TRUE(showing->didStart);
        return showing;
    }
};

TEST_F(ShowingProxyTest, AProxyDrawnAtOnceIsShownOnceHoweverManyPassesFollow) {
    const std::shared_ptr<Showing> showing = proxyBegun();
    advance(seconds(10));
    EXPECT_EQ(showing->phase, Phase::shown);
    EXPECT_EQ(revealer->counts().shown, 1);
    const std::vector<std::string> all = lines();
    EXPECT_EQ(std::count(all.begin(), all.end(), "notification #1: shown"), 1);
    ASSERT_TRUE(showing->schedule);
    EXPECT_EQ(showing->schedule->until - showing->schedule->startedAt, 30);
}

TEST_F(ShowingProxyTest, AProxyWithoutRoomForThreePassesInARowEndsEarly) {
    struct Case {
        const char* name;
        // At these seconds after the begin, the proxy's frame (none: not drawn).
        std::vector<std::pair<double, std::optional<Rect>>> script;
        double endsAfterBegin;
    };
    const Case cases[] = {
        {"three passes", {}, 0.5},
        // Two passes without room, one not drawn, then three more without room.
        {"a pass not drawn resets the count", {{0.3, std::nullopt}, {0.6, kProxyOffScreen}}, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Showing> showing = proxyBegun(kProxyOffScreen);
        const Instant begun = now();
        for (const auto& [at, frame] : c.script) {
            advanceTo(begun + seconds(at));
            ASSERT_FALSE(showing->isFinished);
            if (frame) {
                host->frames[kMail] = *frame;
            } else {
                host->frames.erase(kMail);
            }
        }
        advanceUntil([&] { return showing->isFinished; });
        EXPECT_NEAR(toSeconds(now() - begun), c.endsAfterBegin, 0.02);
        EXPECT_EQ(revealer->counts().endedEarly,
                  (std::map<std::string, int64_t>{{"no room beside the chevron", 1}}));
        EXPECT_TRUE(log.logged("notification #1: ended, ended early"));
        EXPECT_TRUE(host->proxies.empty());
    }
}

TEST_F(ShowingProxyTest, AProxyPastItsTimeIsHeldUntilTheHoldRuleSaysEndTwiceInARow) {
    struct Case {
        const char* name;
        // At these seconds after the first draw; the showing lasts 30 s.
        std::vector<std::pair<double, std::function<void(ShowingProxyTest&)>>> script;
        double endsAfterDraw;
        const char* reason;
        std::map<std::string, int64_t> held;
        std::map<std::string, int64_t> endedEarly;
    };
    const auto onProxy = [](ShowingProxyTest& t) { t.world->movePointer(kOnProxy); };
    const Case cases[] = {
        {"nothing holds it", {}, 30.25, "its time is over", {}, {}},
        // The pointer holds it at most 10 s past its time, counted and logged once.
        {"the pointer on it",
         {{29, onProxy}},
         40.25,
         "its time is over",
         {{"the pointer is in the menu bar", 1}},
         {}},
        // A stop reason with time left ends it at the next chance: the rule decides at once.
        {"the policy asks to stop",
         {{5,
           [](ShowingProxyTest& t) {
               t.policy->stop = {"paused", false};
           }}},
         5.25,
         "ended early",
         {},
         {{"paused", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Showing> showing = proxyBegun();
        ASSERT_TRUE(showing->drawnAt);
        const Instant drawn = *showing->drawnAt;
        for (const auto& [at, step] : c.script) {
            advanceTo(drawn + seconds(at));
            step(*this);
        }
        if (!c.held.empty()) {
            advanceTo(drawn + seconds(35));
            EXPECT_EQ(showing->phase, Phase::holding);
        }
        advanceUntil([&] { return showing->isFinished; }, seconds(60));
        EXPECT_NEAR(toSeconds(now() - drawn), c.endsAfterDraw, 0.26);
        EXPECT_TRUE(log.logged(std::string("notification #1: ended, ") + c.reason));
        EXPECT_EQ(revealer->counts().held, c.held);
        EXPECT_EQ(revealer->counts().endedEarly, c.endedEarly);
        const std::vector<std::string> all = lines();
        EXPECT_EQ(
            std::count_if(all.begin(), all.end(),
                          [](const std::string& line) { return line.starts_with("notification #1: held"); }),
            static_cast<long>(c.held.size()));
        EXPECT_EQ(policy->ended, std::vector<std::string>{kMail});
    }
}

TEST_F(ShowingProxyTest, NoProxyOutlivesItsSecondsAnd730SecondsAfterItsFirstDraw) {
    const std::shared_ptr<Showing> showing = proxyBegun();
    const Instant drawn = *showing->drawnAt;
    // A button held down on the proxy holds it for ever.
    world->movePointer(kOnProxy);
    world->mouseDown();
    advanceTo(drawn + seconds(759.9));
    EXPECT_FALSE(showing->isFinished);
    advanceUntil([&] { return showing->isFinished; });
    EXPECT_LT(toSeconds(now() - drawn), 760.3);
    EXPECT_TRUE(log.logged("notification #1: ended, the longest a showing may last"));
    world->mouseUp();
}

TEST_F(ShowingProxyTest, AProxyNeverDrawnEnds15SecondsAfterItsBeginEarlyAndWithoutACooldown) {
    for (const double busyFor : {0.0, 10.0}) {
        SCOPED_TRACE(busyFor);
        makeShowings(26);
        // The pointer in the bar keeps the wait busy for a while; the showing then begins late.
        if (busyFor > 0) {
            world->movePointer(Point{700, 5});
        }
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceTo(showing->requestedAt + seconds(busyFor));
        world->movePointer(Point{700, 500});
        advanceUntil([&] { return showing->didStart; });
        ASSERT_TRUE(showing->didStart);
        const Instant begun = now();
        advanceUntil([&] { return showing->isFinished; }, seconds(20));
        EXPECT_NEAR(toSeconds(now() - begun), 15, 0.26);
        EXPECT_FALSE(showing->drawnAt);
        EXPECT_EQ(revealer->counts().endedEarly,
                  (std::map<std::string, int64_t>{{"the chevron stayed out of view", 1}}));
        EXPECT_TRUE(revealer->counts().dropped.empty());
        EXPECT_TRUE(revealer->counts().notShown.empty());
        EXPECT_TRUE(policy->ended.empty());
        EXPECT_EQ(policy->neverShown, std::vector<std::string>{kMail});
    }
}

}  // namespace showing_proxy_test
}  // namespace
}  // namespace ombrix::testing
