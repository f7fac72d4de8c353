// A few days of the scripted month, as the soak benchmark plays thirty on the month's crowded Mac: the
// program must not grow after its first day. And the month's schedule and the growth rule the benchmark
// relies on.
#include "host/soak_run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "render/render_setup.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_month.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace soak_run_test {

// The warm-up day and the days after it that the short form plays, its events closer together than the
// benchmark's so that the days run quickly. Under the sanitizers a day on the month's crowded Mac costs
// about half a minute on macOS 27 and its first day a minute, so the short form plays on a smaller Mac:
// only the apps its days name.
constexpr int kSoakShortDays = 3;
constexpr Duration kSoakShortPace = seconds(5);

// The month's Mac with only the apps that the first `days` days name.
SimScenario shortFormScenario(const SimMonth& month, int days) {
    std::set<std::string> named;
    for (int day = 0; day < days; ++day) {
        for (const SimMonth::Event& event : month.day(day)) {
            named.insert(event.app);
        }
    }
    SimScenario scenario = month.scenario();
    std::erase_if(scenario.apps, [&named](const SimAppSpec& app) {
        return !named.contains(app.bundleIdentifier.value_or(""));
    });
    return scenario;
}

TEST(SoakMonthScheduleTest, EveryKindComesOnTheFirstDayAndEveryDayEndsAsleep) {
    SimMonth month(OSVersion{26, 0, 0});
    std::set<SimMonth::Kind> firstDay;
    for (const SimMonth::Event& event : month.day(0)) {
        firstDay.insert(event.kind);
    }
    // What the program builds once for any event exists before the month is measured.
    EXPECT_EQ(firstDay.size(), static_cast<size_t>(SimMonth::Kind::quitAndRelaunchProgram) + 1);
    for (int day = 0; day < SimMonth::kDays; ++day) {
        const std::vector<SimMonth::Event> events = month.day(day);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, SimMonth::Kind::sleepUntilTomorrow) << "day " << day;
        EXPECT_LT(events.back().at, SimMonth::kDay) << "day " << day;
        for (size_t i = 1; i < events.size(); ++i) {
            EXPECT_LT(events[i - 1].at, events[i].at) << "day " << day;
        }
    }
}

TEST(SoakGrowthTest, NoiseAndBoundedRisesPassAndSteadyGrowthDoesNot) {
    auto days = [](const std::vector<double>& values, const std::string& name) {
        std::vector<SoakRun::Figures> figures;
        for (double value : values) {
            figures.push_back({{name, value}});
        }
        return figures;
    };
    struct Case {
        const char* what;
        std::vector<double> values;
        const char* name;
        bool grows;
    };
    // A month of memory: a warm-up day, then a level with a day's noise, and on it a creep of `perDay`.
    auto month = [](double perDay) {
        std::vector<double> values{10e6};
        for (int day = 1; day < 30; ++day) {
            values.push_back(11e6 + (day % 3 == 0 ? 50e3 : -50e3) + perDay * day);
        }
        return values;
    };
    const Case cases[] = {
        {"a month level within a day's noise", month(0), "memory bytes", false},
        {"a month creeping 1 KB a day, well within its noise", month(1e3), "memory bytes", false},
        {"a month creeping 7 KB a day, too slow for the peaks", month(7e3), "memory bytes", true},
        {"a month creeping 60 KB a day", month(60e3), "memory bytes", true},
        {"flat", {10, 10, 10, 10, 10, 10}, "timers", false},
        {"noise within a few entries", {10, 12, 9, 11, 12, 10}, "timers", false},
        {"a rise on the first days that then holds", {10, 14, 14, 14, 14, 14}, "timers", false},
        {"one entry more every day", {10, 11, 12, 13, 14, 15, 16, 17, 18}, "timers", true},
        {"a megabyte of noise", {50e6, 50.8e6, 50.2e6, 51e6, 50.5e6, 50.9e6}, "memory bytes", false},
        {"memory that creeps", {50e6, 53e6, 56e6, 59e6, 62e6, 65e6}, "memory bytes", true},
        {"a cache that appears late and stays", {0, 0, 0, 0, 0, 40}, "footprint cache", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!SoakRun::grown(days(c.values, c.name)).empty(), c.grows) << c.what;
    }
}

TEST(SoakDiaryTest, KeepsEachDayAsItWasReadAlsoPastThePlannedDays) {
    SoakDiary diary(2);
    diary.write({{"timers", 1}, {"live tasks", 2}});
    diary.write({{"timers", 3}});
    diary.write({{"timers", 4}, {"log entries", 5}});
    const std::vector<SoakRun::Figures> expected = {
        {{"timers", 1}, {"live tasks", 2}},
        {{"timers", 3}, {"live tasks", 0}},  // absent that day: zero, as the growth check counts it
        {{"timers", 4}, {"log entries", 5}},
    };
    EXPECT_EQ(diary.days(), expected);
}

class SoakShortFormTest : public ::testing::TestWithParam<int> {};

TEST_P(SoakShortFormTest, NoFigureGrowsAfterTheFirstDay) {
    render::initialize();
    testing::TempDir home;
    VirtualRuntime runtime;
    SimMonth month(OSVersion{GetParam(), 0, 0}, kSoakShortPace);
    SoakDiary diary(kSoakShortDays);
    {
        SoakRun run(runtime, shortFormScenario(month, kSoakShortDays), home.path());
        for (int day = 0; day < kSoakShortDays; ++day) {
            EXPECT_EQ(run.playDay(month, day), std::vector<std::string>());
            diary.write(run.figures());
        }
    }
    EXPECT_EQ(SoakRun::grown(diary.days()), std::vector<std::string>());
}

// One suite per version, so that the three run side by side.
INSTANTIATE_TEST_SUITE_P(MacOS15, SoakShortFormTest, ::testing::Values(15));
INSTANTIATE_TEST_SUITE_P(MacOS26, SoakShortFormTest, ::testing::Values(26));
INSTANTIATE_TEST_SUITE_P(MacOS27, SoakShortFormTest, ::testing::Values(27));

}  // namespace soak_run_test
}  // namespace
}  // namespace ombrix
