/*
 * Tests `SimAnswerTimeModel`, which gives each app in a scenario an accessibility answer time
 * drawn from a seed. `crowd` builds scenarios of distinct apps; `assign` fills their
 * `accessibility` latency and hung flag; `answerTimeFor` returns the same result for one key and
 * seed. The tests check that a seed repeats exactly, that a large crowd splits into fast, slow and
 * hung apps in the expected shares, and that the key is the bundle identifier or else the name,
 * with other accessibility fields left as set.
 */
#include "sim/sim_answer_time_model.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

namespace ombrix {
namespace {
namespace sim_answer_time_model_test {

// Builds `apps` apps, each with only a bundle identifier and name set. For example, `crowd(2)`
// yields com.example.app0/App0 and com.example.app1/App1, so every key in a crowd is distinct.
SimScenario crowd(int apps) {
    SimScenario scenario;
    for (int i = 0; i < apps; ++i) {
        SimAppSpec app;
        app.bundleIdentifier = fmt::format("com.example.app{}", i);
        app.name = fmt::format("App{}", i);
        scenario.apps.push_back(app);
    }
    return scenario;
}

TEST(SimAnswerTimeModelTest, AssignsTheSameTimesForTheSameSeed) {
    SimScenario first = crowd(200);
    SimScenario again = crowd(200);
    SimScenario reseeded = crowd(200);
    SimAnswerTimeModel::assign(first, 7);
    SimAnswerTimeModel::assign(again, 7);
    SimAnswerTimeModel::assign(reseeded, 8);
    EXPECT_EQ(first, again);
    // With 200 apps, a different seed is expected to change at least one app's answer time.
    EXPECT_NE(first, reseeded);
}

TEST(SimAnswerTimeModelTest, MostAppsAnswerFastSomeSlowlyAFewNever) {
    // With 3200 apps the expected counts are 2400 fast, 600 slow and 200 hung, which sum to all
    // 3200; the margins allowed are 150, 120 and 80.
    constexpr int kApps = 3200;
    SimScenario scenario = crowd(kApps);
    SimAnswerTimeModel::assign(scenario, 1);
    int fast = 0;
    int tens = 0;
    int never = 0;
    for (const SimAppSpec& app : scenario.apps) {
        // Hung is checked first, so a hung app's latency is never looked at; anything not hung and
        // at least 10 ms counts as slow.
        if (app.accessibility.hung) {
            ++never;
        } else if (app.accessibility.latency < milliseconds(10)) {
            ++fast;
        } else {
            ++tens;
        }
    }
    // The table's shares (3/4, 3/16, 1/16), within what a fair pick of this many apps strays by.
    EXPECT_NEAR(fast, kApps * 3 / 4, 150);
    EXPECT_NEAR(tens, kApps * 3 / 16, 120);
    EXPECT_NEAR(never, kApps / 16, 80);
}

TEST(SimAnswerTimeModelTest, KeysOnTheBundleIdentifierElseTheNameAndKeepsTheRest) {
    // Has no bundle identifier, so it is keyed by "Tool". Its preset title latency and menu bar
    // flag must survive `assign`.
    SimAppSpec tool;
    tool.name = "Tool";
    tool.accessibility.attributeLatency["AXTitle"] = milliseconds(500);
    tool.accessibility.hasExtrasMenuBar = false;
    SimAppSpec renamed;
    // Has both a bundle identifier and a name, so it must be keyed by the identifier and not by
    // "Other".
    renamed.bundleIdentifier = "com.example.tool";
    renamed.name = "Other";
    SimScenario scenario;
    scenario.apps = {tool, renamed};
    SimAnswerTimeModel::assign(scenario, 3);

    const SimAccessibilitySpec& toolAX = scenario.apps[0].accessibility;
    // Called with the same seed as `assign`, so it must reproduce exactly what was stored.
    SimAnswerTimeModel::AnswerTime byName = SimAnswerTimeModel::answerTimeFor("Tool", 3);
    EXPECT_EQ(toolAX.latency, byName.latency);
    EXPECT_EQ(toolAX.hung, byName.hung);
    EXPECT_EQ(toolAX.attributeLatency.at("AXTitle"), milliseconds(500));
    EXPECT_FALSE(toolAX.hasExtrasMenuBar);

    SimAnswerTimeModel::AnswerTime byBundle = SimAnswerTimeModel::answerTimeFor("com.example.tool", 3);
    EXPECT_EQ(scenario.apps[1].accessibility.latency, byBundle.latency);
    EXPECT_EQ(scenario.apps[1].accessibility.hung, byBundle.hung);
}

}  // namespace sim_answer_time_model_test
}  // namespace
}  // namespace ombrix
