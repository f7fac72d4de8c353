// The clock assist over a simulated macOS 27 whose restriction service (or the mechanism double) hides
// one app, with readers of what the window server and the log show.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "controller_fixture.h"
#include "hiding/menu_bar_restriction_service.h"
#include "opening/clock_assist.h"

namespace ombrix {

class ClockAssistTest : public HidingControllerTest {
public:
    using Clock = ClockAssist::Clock;
    using ReplayMode = ClockAssist::ReplayMode;

    // Hiding holds one app back through the restriction service (or, `withDouble`, the mechanism double).
    void makeAssist(bool withDouble = false, const WorldBuilder& extra = WorldBuilder()) {
        makeMechanism = nullptr;
        if (!withDouble) {
            makeMechanism = [](const Platform& platform) {
                return std::make_shared<MenuBarRestrictionService>(
                    MenuBarRestrictionService::environment(platform));
            };
        }
        WorldBuilder builder = extra;
        builder.version(27).app(AppBuilder("com.example.a", "A").agent().items(1));
        make({27, 0}, builder);
        preferences->setHidden("com.example.a", true);
        mechanism->holdsAnything = true;
        assist = ClockAssist::make(controller, world->platform());
    }
    void startHiding() {
        start();
        // The first pass waits a while for the program's own icon, which this world does not draw.
        advance(seconds(3));
        ASSERT_EQ(controller->state().kind, State::Kind::active) << ::testing::PrintToString(log.lines());
        ASSERT_TRUE(controller->mechanism()->isEngaged());
    }
    void startAll() {
        startHiding();
        assist->start();
        runUntilIdle();
        log.clear();
    }
    std::vector<Clock> clocks() {
        std::vector<Clock> found;
        spawn(assist->clocks(), [&](std::vector<Clock> value) { found = std::move(value); });
        runUntilIdle();
        return found;
    }
    Rect clock() {
        const std::vector<Clock> found = clocks();
        EXPECT_FALSE(found.empty());
        return found.empty() ? Rect() : found.front().frame;
    }
    // Whether Notification Center's panel is on screen, as the window server has it.
    bool centerOnScreen() const {
        const std::optional<pid_t> center = world->pidOf(ClockAssist::kNotificationCenterBundleID);
        const SimScreenState screen = world->screen();
        return std::any_of(screen.windows.begin(), screen.windows.end(),
                           [&](const SimWindowView& w) { return w.ownerPID == center; });
    }
    Strings lines(LogLevel level = LogLevel::defaultLevel) const {
        Strings found;
        for (const LogEntry& entry : log.entries("clock")) {
            if (entry.level == level) {
                found.push_back(entry.message);
            }
        }
        return found;
    }
    int posts() const {
        const std::vector<SimQuartzRecord> records = world->quartzRecords();
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [](const SimQuartzRecord& r) { return r.isPost(); }));
    }
    // The assist finished its work: no lease left, nothing running, the end stamped.
    void expectFinished() {
        EXPECT_TRUE(controller->leases().empty());
        EXPECT_FALSE(assist->isReplaying());
        EXPECT_TRUE(assist->lastReplayEnded());
    }
    // Runs a replay to its end.
    void replay(ReplayMode mode) {
        bool done = false;
        spawn(assist->replay(clocks().front(), mode), [&] { done = true; });
        advance(seconds(5));
        EXPECT_TRUE(done);
    }

    std::shared_ptr<ClockAssist> assist;
};

}  // namespace ombrix
