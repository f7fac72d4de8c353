/*
 * Tests the simulated bar motion. While the bar moves, the window list reports each status window
 * at a shifting left edge, but the screen keeps drawing each item where the bar holds it.
 * statusWindowXs reads the window list and places reads the screen, so comparing the two before,
 * during and after a motion shows when the bar is held. moveBarFor sets an end instant that
 * barMovesUntil reports: a later call replaces it, a zero duration clears it, and
 * setBarNeverSettles keeps the motion going past it. The scenario key barMovesFor starts the same
 * motion when the world is made.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>

#include "platform/window_list.h"
#include "sim/sim_scenario.h"
#include "sim/sim_windows_model.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_bar_motion_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// How long apart the readings below are taken: as far apart as the scanner's pauses between readings.
constexpr Duration kReadingGap = seconds(0.12);

class SimBarMotionTest : public testing::WorldTest {
protected:
    // Three app items over two apps, toward the at least three status windows that
    // expectMovingUntil asserts.
    static WorldBuilder twoApps() {
        return WorldBuilder()
            .version(15)
            .app(AppBuilder("com.example.weather", "Weather").items(1))
            .app(AppBuilder("com.example.clip", "Clip").items(2));
    }
    // The left edges of the status windows, by window number, as the window list reports them now.
    static std::map<WindowNumber, double> statusWindowXs(SimWorld& world) {
        std::map<WindowNumber, double> xs;
        // Asks for all windows relative to window 0. An entry on another layer, or without a
        // number or bounds, is skipped.
        std::optional<PropertyListValue> list =
            world.platform().windowList->copyWindowInfoList(WindowListOption::all, 0);
        // A result that is not an array, or an entry that is not a dictionary, reads as empty, so
        // it adds no window.
        for (const PropertyListValue& entry : list->asArray().value_or(PropertyListArray{})) {
            WindowInfo info = WindowInfo::read(entry.asDictionary().value_or(PropertyListDictionary{}));
            if (info.layer == SimWindowsModel::kStatusLevel && info.number && info.bounds) {
                xs[*info.number] = info.bounds->minX();
            }
        }
        return xs;
    }
    // Every status window where the screen draws it: the place the bar holds.
    static std::map<WindowNumber, double> places(SimWorld& world) {
        std::map<WindowNumber, double> xs;
        for (const SimStatusItemView& view : world.screen().items) {
            // Hidden views are left out, so the map holds only items drawn on the bar.
            if (view.isVisible) {
                xs[view.windowNumber] = view.frame.minX();
            }
        }
        return xs;
    }
    // Takes readings `kReadingGap` apart until `end`: every one differs from the one before in every
    // window while the bar moves.
    void expectMovingUntil(SimWorld& world, Instant end) {
        std::map<WindowNumber, double> previous = statusWindowXs(world);
        ASSERT_GE(previous.size(), 3u);
        // Stops before any reading that would land at or past end. With a 2 s motion and a 0.12 s
        // gap this takes 16 readings, the last at 1.92 s; a 17th would fall at 2.04 s.
        while (now() + kReadingGap < end) {
            advance(kReadingGap);
            std::map<WindowNumber, double> next = statusWindowXs(world);
            // The same number of windows must stay listed while the bar moves.
            ASSERT_EQ(next.size(), previous.size());
            for (const auto& [window, x] : next) {
                EXPECT_GT(std::abs(x - previous[window]), 1)
                    << "window " << window << " at " << toSeconds(now().sinceOrigin);
            }
            previous = std::move(next);
        }
    }
};

TEST_F(SimBarMotionTest, TheBarMovesForTheSetTimeThenHoldsWhereItWas) {
    auto world = build(twoApps());
    const std::map<WindowNumber, double> held = places(*world);
    // Before any motion, the window list agrees with where the screen draws each item.
    ASSERT_EQ(statusWindowXs(*world), held);
    EXPECT_FALSE(world->barMovesUntil());

    // end is taken before moveBarFor with no time passing in between, so barMovesUntil must equal
    // it exactly.
    const Instant end = now() + seconds(2);
    world->moveBarFor(seconds(2));
    EXPECT_EQ(world->barMovesUntil(), end);
    EXPECT_EQ(places(*world), held) << "the screen draws the bar in place all along";
    expectMovingUntil(*world, end);

    // Advances exactly to end. At that instant the motion is over and the held places come back,
    // and they stay half a second later.
    advance(end - now());
    EXPECT_FALSE(world->barMovesUntil());
    EXPECT_EQ(statusWindowXs(*world), held);
    advance(seconds(0.5));
    EXPECT_EQ(statusWindowXs(*world), held);
}

TEST_F(SimBarMotionTest, ALaterCallReplacesTheMotionAndZeroEndsIt) {
    auto world = build(twoApps());
    const std::map<WindowNumber, double> held = places(*world);
    world->moveBarFor(seconds(1));
    advance(seconds(0.5));
    // Half a second into a 1 s motion, a 3 s call sets the end to now plus 3 s rather than adding
    // to the old end.
    world->moveBarFor(seconds(3));
    EXPECT_EQ(world->barMovesUntil(), now() + seconds(3));
    // By now the first motion would have ended 0.8 s ago (1.8 s against 1 s), yet the windows
    // still differ from the held places.
    advance(seconds(1.3));
    EXPECT_NE(statusWindowXs(*world), held) << "the longer motion outlasts the first";

    // A zero duration clears the end and puts the windows back at once.
    world->moveBarFor(Duration{0});
    EXPECT_FALSE(world->barMovesUntil());
    EXPECT_EQ(statusWindowXs(*world), held);

    world->moveBarFor(seconds(1));
    world->setBarNeverSettles(true);
    advance(seconds(1.3));
    EXPECT_NE(statusWindowXs(*world), held) << "a bar that never settles keeps moving past the motion's end";
    // With no motion left, clearing the flag puts the windows back at once.
    world->setBarNeverSettles(false);
    EXPECT_EQ(statusWindowXs(*world), held);
}

TEST_F(SimBarMotionTest, TheScenarioKeyMovesTheBarFromTheStart) {
    // result holds either the duration a successful parse must give or text that the parse error
    // must contain. The accepted range is 0 to 3600 s inclusive, and a missing key gives zero.
    struct Case {
        const char* json;
        std::variant<Duration, std::string> result;
    } cases[] = {
        {R"({"barMovesFor": 1.5})", seconds(1.5)},
        {R"({"barMovesFor": 0})", Duration{0}},
        {"{}", Duration{0}},
        {R"({"barMovesFor": 3600})", seconds(3600)},
        {R"({"barMovesFor": -1})", std::string("scenario.barMovesFor: expected a duration from 0 to 3600 s")},
        {R"({"barMovesFor": 3601})",
         std::string("scenario.barMovesFor: expected a duration from 0 to 3600 s")},
        {R"({"barMovesFor": "long"})", std::string("scenario.barMovesFor")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = SimScenario::parse(c.json);
        if (const auto* reason = std::get_if<std::string>(&c.result)) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_NE(std::get<std::string>(parsed).find(*reason), std::string::npos)
                << std::get<std::string>(parsed);
        } else {
            ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
            EXPECT_EQ(std::get<SimScenario>(parsed).barMovesFor, std::get<Duration>(c.result));
        }
    }

    // The motion is set in the scenario before make, so the world starts moving as it is created
    // and ends 1 s after now.
    SimScenario scenario = twoApps().scenario();
    scenario.barMovesFor = seconds(1);
    const Instant end = now() + seconds(1);
    auto world = SimWorld::make(scenario, runtime().home());
    EXPECT_EQ(world->barMovesUntil(), end);
    expectMovingUntil(*world, end);
    advance(end - now());
    EXPECT_EQ(statusWindowXs(*world), places(*world));
}

}  // namespace sim_bar_motion_test
}  // namespace
}  // namespace ombrix
