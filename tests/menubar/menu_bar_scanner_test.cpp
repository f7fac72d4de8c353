#include <gtest/gtest.h>

#include <fmt/format.h>

#include "menubar/menu_bar_scanner.h"
#include "menubar/running_application_list.h"
#include "runtime/task_registry.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace menu_bar_scanner_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using RunningApp = MenuBarScanner::RunningApp;
using AppOutcome = MenuBarScanner::AppOutcome;
using Memory = MenuBarScanner::Memory;

// ---- The scan's rules over plain values: selection, fold, forgetting ----

constexpr int kHung = -1;
constexpr float kShort = MenuBarScanner::kUnknownAppTimeout;
constexpr float kLong = MenuBarScanner::kKnownAppTimeout;

// The records app `pid` answers in scan `scan`: `count` of them, each titled after both.
std::vector<StatusItemRecord> recordsOf(pid_t pid, int scan, int count) {
    std::vector<StatusItemRecord> records;
    for (int i = 0; i < count; ++i) {
        StatusItemRecord r;
        r.pid = pid;
        r.index = i;
        r.title = fmt::format("{} in scan {}", pid, scan);
        records.push_back(r);
    }
    return records;
}

struct Step {
    std::set<pid_t> drawn;
    // What each app read answers: a number of records, or `kHung`. Apps not listed answer with none.
    std::map<pid_t, int> answers;
    // Expected: the apps read with their timeouts, the scan whose records stand for each pid in the
    // result, the unresponsive pids, and the back-off left.
    std::vector<std::pair<pid_t, float>> read;
    std::map<pid_t, int> recordsFromScan;
    std::vector<pid_t> unresponsive;
    std::map<pid_t, int> backOff;
};

struct Sequence {
    const char* name;
    std::vector<RunningApp> apps;
    std::vector<Step> steps;
};

// Runs one scan over `memory` with the answers scripted for `scan`; checks what it read and returns.
void runStep(Memory& memory, const Sequence& sequence, int scan) {
    const Step& step = sequence.steps[static_cast<std::size_t>(scan)];
    std::vector<RunningApp> read = memory.select(sequence.apps, step.drawn);
    std::vector<std::pair<pid_t, float>> readWith;
    std::vector<AppOutcome> outcomes;
    // The read apps' answers come back in their order, the way the fan-out returns them.
    for (const RunningApp& app : read) {
        readWith.emplace_back(app.pid, app.timeout);
        auto it = step.answers.find(app.pid);
        int answer = it == step.answers.end() ? 0 : it->second;
        outcomes.push_back(answer == kHung ? AppOutcome::unresponsive()
                                           : AppOutcome::items(recordsOf(app.pid, scan, answer)));
    }
    MenuBarScanner::ScanResult result = memory.fold(read, outcomes, step.drawn);
    MenuBarScanner::ScanResult expected;
    for (const auto& [pid, from] : step.recordsFromScan) {
        expected.records[pid] =
            recordsOf(pid, from, sequence.steps[static_cast<std::size_t>(from)].answers.at(pid));
    }
    expected.unresponsive = step.unresponsive;
    std::string where = fmt::format("{}, scan {}", sequence.name, scan);
    EXPECT_EQ(readWith, step.read) << where;
    EXPECT_EQ(result, expected) << where;
    EXPECT_EQ(memory.backOff, step.backOff) << where;
}

TEST(MenuBarScannerRulesTest, ScanSequences) {
    const RunningApp a{10, "com.example.a", "A", {}, {}, kLong};
    const RunningApp b{20, "com.example.b", "B", {}, {}, kLong};
    const RunningApp noBundle{30, std::nullopt, "Tool", {}, {}, kLong};
    const Sequence sequences[] = {
        {"a new app that never answers backs off; a drawn one never does",
         {a, b},
         {
             {{20}, {{10, kHung}, {20, kHung}}, {{10, kShort}, {20, kLong}}, {}, {10, 20}, {{10, 3}}},
             // Skipped apps get no outcome and no place in the unresponsive list.
             {{20}, {{10, kHung}, {20, kHung}}, {{20, kLong}}, {}, {20}, {{10, 2}}},
             {{20}, {{10, kHung}, {20, kHung}}, {{20, kLong}}, {}, {20}, {{10, 1}}},
             {{20}, {{10, kHung}, {20, kHung}}, {{20, kLong}}, {}, {20}, {}},
             {{20}, {{10, kHung}, {20, kHung}}, {{10, kShort}, {20, kLong}}, {}, {10, 20}, {{10, 6}}},
             // Drawn now: read at once with the long timeout, its back-off and streak gone.
             {{10, 20}, {{10, 1}, {20, kHung}}, {{10, kLong}, {20, kLong}}, {{10, 5}}, {20}, {}},
             // No longer drawn: 10 has items, so its last records stand in; 20 starts a fresh streak.
             {{}, {{10, kHung}, {20, kHung}}, {{10, kLong}, {20, kShort}}, {{10, 5}}, {10, 20}, {{20, 3}}},
         }},
        {"known apps keep their last records and their long timeout",
         {a, noBundle},
         {
             {{}, {{10, 2}, {30, 1}}, {{10, kShort}, {30, kShort}}, {{10, 0}, {30, 0}}, {}, {}},
             {{}, {{10, kHung}, {30, 0}}, {{10, kLong}, {30, kLong}}, {{10, 0}}, {10}, {}},
             // 30 answered with none last time, so there is nothing to stand in, yet no back-off.
             {{}, {{10, 1}, {30, kHung}}, {{10, kLong}, {30, kLong}}, {{10, 2}}, {30}, {}},
             {{}, {{10, kHung}, {30, kHung}}, {{10, kLong}, {30, kLong}}, {{10, 2}}, {10, 30}, {}},
         }},
        {"an answer with no items ends a streak",
         {b},
         {
             {{}, {{20, kHung}}, {{20, kShort}}, {}, {20}, {{20, 3}}},
             {{}, {}, {}, {}, {}, {{20, 2}}},
             {{}, {}, {}, {}, {}, {{20, 1}}},
             {{}, {}, {}, {}, {}, {}},
             {{}, {{20, 0}}, {{20, kShort}}, {}, {}, {}},
             {{}, {{20, kHung}}, {{20, kShort}}, {}, {20}, {{20, 3}}},
         }},
    };
    for (const Sequence& sequence : sequences) {
        Memory memory;
        for (std::size_t scan = 0; scan < sequence.steps.size(); ++scan) {
            runStep(memory, sequence, static_cast<int>(scan));
        }
    }
}

TEST(MenuBarScannerRulesTest, BackOffDoublesUpToItsMost) {
    const RunningApp app{30, std::nullopt, "Tool", {}, {}, kLong};
    Memory memory;
    std::vector<int> readAt;
    for (int scan = 0; scan < 300; ++scan) {
        std::vector<RunningApp> read = memory.select({app}, {});
        if (!read.empty()) {
            readAt.push_back(scan);
            memory.fold(read, {AppOutcome::unresponsive()}, {});
        }
    }
    // Skips of 3, 6, 12, 24, 48, then 64 scans for good.
    EXPECT_EQ(readAt, (std::vector<int>{0, 4, 11, 24, 49, 98, 163, 228, 293}));
    EXPECT_EQ(memory.timeoutStreak.at(30), 9);

    // However long the streak, the back-off stays at its most.
    for (int streak : {6, 40, 62, 63, 64, 1000}) {
        Memory m;
        m.timeoutStreak[30] = streak;
        m.fold({app}, {AppOutcome::unresponsive()}, {});
        EXPECT_EQ(m.backOff.at(30), MenuBarScanner::kMaxBackOff) << streak;
    }
}

TEST(MenuBarScannerRulesTest, ARelaunchedAppKeepsItsLongTimeoutButNotItsRecords) {
    const RunningApp first{10, "com.example.a", "A", {}, {}, kLong};
    const RunningApp relaunched{11, "com.example.a", "A", {}, {}, kLong};
    Memory memory;
    memory.fold(memory.select({first}, {}), {AppOutcome::items(recordsOf(10, 0, 1))}, {});
    memory.forget({11});
    EXPECT_EQ(memory.bundleIDsWithItems, std::set<std::string>{"com.example.a"});
    EXPECT_TRUE(memory.lastRecords.empty() && memory.pidsWithItems.empty());

    std::vector<RunningApp> read = memory.select({relaunched}, {});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].timeout, kLong);
    MenuBarScanner::ScanResult result = memory.fold(read, {AppOutcome::unresponsive()}, {});
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(result.unresponsive, std::vector<pid_t>{11});
    EXPECT_TRUE(memory.backOff.empty() && memory.timeoutStreak.empty());
}

TEST(MenuBarScannerRulesTest, DealsTheLongestExpectedReadFirst) {
    // Apps 1 to 4 as `select` gives them: 1 and 4 known to have items, 2 and 3 never seen with any.
    const std::vector<RunningApp> toRead{{1, "com.example.a", "A", {}, {}, kLong},
                                         {2, "com.example.b", "B", {}, {}, kShort},
                                         {3, "com.example.c", "C", {}, {}, kShort},
                                         {4, "com.example.d", "D", {}, {}, kLong}};
    struct Case {
        const char* name;
        std::map<pid_t, Duration> lastReadTimes;
        std::set<pid_t> drawn;
        MenuBarScanner::DrawnIcons drawnIcons;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        // Never read and not drawn: each may take one message's timeout, the longer for known apps.
        {"undrawn apps by their timeouts", {}, {}, {}, {0, 3, 1, 2}},
        // Before any read only the icons tell drawn apps apart: more icons, more messages to read them.
        {"a drawn app with more icons goes first", {}, {1, 4}, {{1, 1}, {4, 3}}, {3, 0, 1, 2}},
        {"drawn apps without counts keep their order", {}, {1, 4}, {}, {0, 3, 1, 2}},
        {"a drawn app never read goes before one read fast",
         {{1, milliseconds(5)}, {2, milliseconds(1)}, {3, milliseconds(1)}},
         {1, 4},
         {{1, 3}, {4, 1}},
         {3, 0, 1, 2}},
        // Once read, the last read's time rules and the icons no longer count.
        {"last read times outrank icons",
         {{1, milliseconds(20)}, {2, milliseconds(1)}, {3, milliseconds(90)}, {4, milliseconds(40)}},
         {1, 4},
         {{1, 3}, {4, 1}},
         {2, 3, 0, 1}},
        {"icons break a tie of last reads",
         {{1, milliseconds(40)}, {2, milliseconds(1)}, {3, milliseconds(1)}, {4, milliseconds(40)}},
         {1, 4},
         {{1, 1}, {4, 2}},
         {3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        Memory memory;
        memory.lastReadTimes = c.lastReadTimes;
        EXPECT_EQ(memory.dealOrder(toRead, c.drawn, c.drawnIcons), c.order) << c.name;
    }

    // An accessory app, most likely there for its status items, goes before a regular app of the same
    // expectation, but not before an app with more icons drawn.
    std::vector<RunningApp> accessory = toRead;
    accessory[2].isAccessory = true;
    EXPECT_EQ(Memory{}.dealOrder(accessory, {}, {}), (std::vector<std::size_t>{0, 3, 2, 1}));
    EXPECT_EQ(Memory{}.dealOrder(accessory, {2, 3}, {{2, 2}, {3, 1}}),
              (std::vector<std::size_t>{1, 2, 0, 3}));
}

TEST(MenuBarScannerRulesTest, ForgetKeepsOnlyLiveProcesses) {
    Memory memory;
    memory.pidsWithItems = {10, 20};
    memory.bundleIDsWithItems = {"com.example.a", "com.example.gone"};
    memory.backOff = {{30, 5}, {40, 2}};
    memory.timeoutStreak = {{30, 2}, {40, 1}};
    memory.lastRecords = {{10, recordsOf(10, 0, 1)}, {20, recordsOf(20, 0, 1)}};
    memory.lastReadTimes = {{10, milliseconds(5)}, {20, milliseconds(7)}};
    memory.lastUnitWindows = {{"system:wifi", 41}};
    memory.lastFixedWindows = {7};

    Memory live = memory;
    live.forget({10, 30, 99});
    EXPECT_EQ(live.pidsWithItems, std::set<pid_t>{10});
    EXPECT_EQ(live.backOff, (std::map<pid_t, int>{{30, 5}}));
    EXPECT_EQ(live.timeoutStreak, (std::map<pid_t, int>{{30, 2}}));
    EXPECT_EQ(live.lastRecords.size(), 1u);
    EXPECT_TRUE(live.lastRecords.contains(10));
    EXPECT_EQ(live.lastReadTimes, (std::map<pid_t, Duration>{{10, milliseconds(5)}}));

    Memory none = memory;
    none.forget({});
    EXPECT_TRUE(none.pidsWithItems.empty() && none.backOff.empty() && none.timeoutStreak.empty() &&
                none.lastRecords.empty() && none.lastReadTimes.empty());
    EXPECT_EQ(none.bundleIDsWithItems, memory.bundleIDsWithItems);
    EXPECT_EQ(none.lastUnitWindows, memory.lastUnitWindows);
    EXPECT_EQ(none.lastFixedWindows, memory.lastFixedWindows);
}

// ---- The scanner in a simulated Mac ----

class MenuBarScannerTest : public testing::RuntimeTest {
protected:
    void build(const WorldBuilder& builder) {
        world = builder.build(runtime().home());
        Platform platform = world->platform();
        platform.accessibility->setMessagingTimeout(platform.accessibility->createSystemWide(), 0.25f);
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        scanner = std::make_unique<MenuBarScanner>(platform.accessibility, list);
    }
    pid_t pid(const std::string& name) { return *world->pidOf(name); }
    std::vector<RunningApp> only(const std::vector<std::string>& names) {
        std::vector<RunningApp> apps;
        for (const RunningApp& app : MenuBarScanner::runningApps(*list)) {
            for (const std::string& name : names) {
                if (app.pid == pid(name)) {
                    apps.push_back(app);
                }
            }
        }
        return apps;
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<RunningApplicationList> list;
    std::unique_ptr<MenuBarScanner> scanner;
};

TEST_F(MenuBarScannerTest, RunningApps) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.weather", "Weather").path("/Applications/Weather.app").items(1))
              .app(AppBuilder("com.example.gone", "Gone")));
    std::vector<RunningApp> apps = MenuBarScanner::runningApps(*list);
    auto weather =
        std::find_if(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == pid("Weather"); });
    ASSERT_NE(weather, apps.end());
    EXPECT_EQ(weather->bundleID, "com.example.weather");
    EXPECT_EQ(weather->name, "Weather");
    EXPECT_EQ(weather->bundlePath, "/Applications/Weather.app");
    EXPECT_TRUE(weather->launchDate);
    EXPECT_EQ(weather->timeout, kLong);

    // A terminated app still in the list (it has not been reloaded yet) is left out.
    pid_t gone = pid("Gone");
    world->quit("Gone");
    for (const RunningApp& app : MenuBarScanner::runningApps(*list)) {
        EXPECT_NE(app.pid, gone);
        EXPECT_GT(app.pid, 0);
    }
}

TEST_F(MenuBarScannerTest, ScansAppsAndBacksOffThoseThatNeverAnswer) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().title("72°")).items(1))
              .app(AppBuilder("com.example.plain", "Plain"))
              .app(AppBuilder("com.example.hung", "Hung").hung()));
    testing::LogCapture log(true);
    Instant before = now();
    MenuBarScanner::ScanResult result = scanner->scanApps(only({"Weather", "Plain", "Hung"}), {});
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records.at(pid("Weather")).size(), 2u);
    EXPECT_EQ(result.records.at(pid("Weather")).at(0).title, "72°");
    EXPECT_EQ(result.unresponsive, std::vector<pid_t>{pid("Hung")});
    // Only the hung app took time: the short timeout of an app never seen with items.
    EXPECT_EQ(now() - before, seconds(kShort));
    std::vector<LogEntry> lines = log.entries("discovery");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::info);
    EXPECT_EQ(lines[0].message, fmt::format("unresponsive during the scan: {}", pid("Hung")));

    // The next three scans skip it and spend nothing; the fourth reads it again.
    for (int scan = 0; scan < 3; ++scan) {
        before = now();
        result = scanner->scanApps(only({"Weather", "Plain", "Hung"}), {});
        EXPECT_TRUE(result.unresponsive.empty());
        EXPECT_EQ(now() - before, Duration{0});
    }
    result = scanner->scanApps(only({"Hung"}), {});
    EXPECT_EQ(result.unresponsive, std::vector<pid_t>{pid("Hung")});
    EXPECT_EQ(scanner->memory().backOff.at(pid("Hung")), 6);

    // Drawn, it is read at once with the long timeout and never backs off.
    before = now();
    result = scanner->scanApps(only({"Hung"}), {pid("Hung")});
    EXPECT_EQ(result.unresponsive, std::vector<pid_t>{pid("Hung")});
    EXPECT_EQ(now() - before, seconds(kLong));
    EXPECT_TRUE(scanner->memory().backOff.empty());

    // The app with items is known by pid and by bundle identifier; forgetting keeps only the latter.
    EXPECT_TRUE(scanner->memory().pidsWithItems.contains(pid("Weather")));
    scanner->forget({});
    EXPECT_TRUE(scanner->memory().pidsWithItems.empty());
    EXPECT_TRUE(scanner->memory().bundleIDsWithItems.contains("com.example.weather"));
}

TEST_F(MenuBarScannerTest, AnAppWithItemsThatHangsKeepsItsLastRecordsUntilItAnswers) {
    build(WorldBuilder().app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().title("72°"))));
    pid_t weather = pid("Weather");
    ASSERT_EQ(scanner->scanApps(only({"Weather"}), {}).records.at(weather).at(0).title, "72°");

    SimAccessibilitySpec hung;
    hung.hung = true;
    ASSERT_TRUE(world->setAccessibility(weather, hung));
    world->setItemTitle(*world->findItem(weather, "Item-0"), "75°");
    Instant before = now();
    MenuBarScanner::ScanResult result = scanner->scanApps(only({"Weather"}), {});
    // Known to have items: the long timeout, and the last good read stands in.
    EXPECT_EQ(now() - before, seconds(kLong));
    EXPECT_EQ(result.unresponsive, std::vector<pid_t>{weather});
    EXPECT_EQ(result.records.at(weather).at(0).title, "72°");
    EXPECT_TRUE(scanner->memory().backOff.empty());

    ASSERT_TRUE(world->setAccessibility(weather, {}));
    result = scanner->scanApps(only({"Weather"}), {});
    EXPECT_TRUE(result.unresponsive.empty());
    EXPECT_EQ(result.records.at(weather).at(0).title, "75°");
}

TEST_F(MenuBarScannerTest, AnEmptyScanReadsNothingAndLogsNothing) {
    build(WorldBuilder());
    testing::LogCapture log(true);
    MenuBarScanner::ScanResult result = scanner->scanApps({}, {1, 2});
    EXPECT_TRUE(result.records.empty() && result.unresponsive.empty());
    EXPECT_TRUE(log.entries("discovery").empty());
}

TEST_F(MenuBarScannerTest, OutcomesStayWithTheirApps) {
    // Apps answering at different speeds, items interleaved with apps without any.
    WorldBuilder builder;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string name = fmt::format("App{}", i);
        AppBuilder app("com.example.app" + std::to_string(i), name);
        app.latency(milliseconds(i % 3 * 10));
        if (i % 4 == 0) {
            app.hung();
        } else if (i % 2 == 1) {
            app.item(ItemBuilder().title(name));
        }
        builder.app(app);
        names.push_back(name);
    }
    build(builder);
    MenuBarScanner::ScanResult result = scanner->scanApps(only(names), {});
    std::vector<pid_t> unresponsive;
    for (int i = 0; i < 20; ++i) {
        pid_t p = pid(names[static_cast<std::size_t>(i)]);
        if (i % 4 == 0) {
            unresponsive.push_back(p);
        } else if (i % 2 == 1) {
            ASSERT_EQ(result.records.at(p).size(), 1u);
            EXPECT_EQ(result.records.at(p)[0].title, names[static_cast<std::size_t>(i)]);
            EXPECT_EQ(result.records.at(p)[0].pid, p);
        } else {
            EXPECT_FALSE(result.records.contains(p));
        }
    }
    EXPECT_EQ(result.unresponsive, unresponsive);
}

// Every read of an app here answers in `kAnswer`: only its extras menu bar costs time, the rest answers
// at once, so an app's whole read takes exactly that long.
constexpr Duration kAnswer = milliseconds(50);

WorldBuilder answeringApps(int withItems, int hung) {
    WorldBuilder builder;
    for (int i = 0; i < hung; ++i) {
        builder.app(AppBuilder(fmt::format("com.example.hung{}", i), fmt::format("Hung{}", i)).hung());
    }
    for (int i = 0; i < withItems; ++i) {
        builder.app(AppBuilder(fmt::format("com.example.app{}", i), fmt::format("App{}", i))
                        .attributeLatency(std::string(AXAttribute::extrasMenuBar), kAnswer)
                        .items(1));
    }
    return builder;
}

std::vector<std::string> appNames(int withItems, int hung) {
    std::vector<std::string> names;
    for (int i = 0; i < hung; ++i) {
        names.push_back(fmt::format("Hung{}", i));
    }
    for (int i = 0; i < withItems; ++i) {
        names.push_back(fmt::format("App{}", i));
    }
    return names;
}

TEST_F(MenuBarScannerTest, ReadsAppsSideBySide) {
    struct Case {
        const char* name;
        int withItems;
        int hung;  // read first, with the short timeout of an app never seen with items
        Duration expected;
    };
    const Case cases[] = {
        {"one app", 1, 0, kAnswer},
        {"eight apps fill the lanes once", 8, 0, kAnswer},
        {"sixteen apps fill them twice", 16, 0, 2 * kAnswer},
        {"a seventeenth starts a third round", 17, 0, 3 * kAnswer},
        // A hung app holds its lane for its timeout alone; the others read beside it.
        {"a hung app beside seven", 7, 1, seconds(kShort)},
        {"a hung app beside fourteen in two rounds", 14, 1, seconds(kShort)},
        // The sixteenth read takes the first lane to come free; the hung app's is not the first.
        {"a hung app beside fifteen", 15, 1, 3 * kAnswer},
        {"eight hung apps", 0, 8, seconds(kShort)},
    };
    for (const Case& c : cases) {
        build(answeringApps(c.withItems, c.hung));
        Instant before = now();
        MenuBarScanner::ScanResult result = scanner->scanApps(only(appNames(c.withItems, c.hung)), {});
        EXPECT_EQ(now() - before, c.expected) << c.name;
        EXPECT_EQ(result.records.size(), static_cast<std::size_t>(c.withItems)) << c.name;
        EXPECT_EQ(result.unresponsive.size(), static_cast<std::size_t>(c.hung)) << c.name;
    }
}

// A slow app listed after sixteen apps that answer in `kAnswer`: read last, it would start only once two
// rounds of them are done.
TEST_F(MenuBarScannerTest, DealsTheSlowestExpectedReadFirst) {
    struct Case {
        const char* name;
        Duration slowAnswer;
        bool drawn;
        Duration firstScan;
        Duration secondScan;
    };
    const Case cases[] = {
        // Never read, but drawn: it may take its whole budget, so it goes first from the start.
        {"a drawn app never read", milliseconds(200), true, milliseconds(200), milliseconds(200)},
        // Nothing tells it apart at first; its last read does from the next scan on, and the sixteen
        // share the other lanes and the slow one's once it is done.
        {"an app whose last read was slow", milliseconds(90), false, 2 * kAnswer + milliseconds(90),
         3 * kAnswer},
    };
    for (const Case& c : cases) {
        WorldBuilder builder = answeringApps(16, 0);
        builder.app(AppBuilder("com.example.slow", "Slow")
                        .attributeLatency(std::string(AXAttribute::extrasMenuBar), c.slowAnswer)
                        .items(1));
        build(builder);
        std::vector<std::string> names = appNames(16, 0);
        names.push_back("Slow");
        const std::vector<RunningApp> apps = only(names);
        ASSERT_EQ(apps.back().pid, pid("Slow")) << c.name;
        const std::set<pid_t> drawn = c.drawn ? std::set<pid_t>{pid("Slow")} : std::set<pid_t>{};
        for (Duration expected : {c.firstScan, c.secondScan}) {
            Instant before = now();
            MenuBarScanner::ScanResult result = scanner->scanApps(apps, drawn);
            EXPECT_EQ(now() - before, expected) << c.name;
            EXPECT_EQ(result.records.size(), 17u) << c.name;
        }
    }
}

// A first scan of seventeen drawn apps, the last listed drawing three icons whose read is the slowest:
// dealt in list order it would start only once two rounds of the others are done.
TEST_F(MenuBarScannerTest, AFirstScanDealsTheAppWithMostIconsFirst) {
    WorldBuilder builder = answeringApps(16, 0);
    builder.app(AppBuilder("com.example.busy", "Busy")
                    .attributeLatency(std::string(AXAttribute::extrasMenuBar), milliseconds(200))
                    .items(3));
    build(builder);
    std::vector<std::string> names = appNames(16, 0);
    names.push_back("Busy");
    const std::vector<RunningApp> apps = only(names);
    ASSERT_EQ(apps.back().pid, pid("Busy"));
    std::set<pid_t> drawn;
    MenuBarScanner::DrawnIcons icons;
    for (const RunningApp& app : apps) {
        drawn.insert(app.pid);
        icons[app.pid] = app.pid == pid("Busy") ? 3 : 1;
    }
    Instant before = now();
    MenuBarScanner::ScanResult result = scanner->scanApps(apps, drawn, icons);
    // Busy holds one lane for its 200 ms; the sixteen share the other seven in three rounds.
    EXPECT_EQ(now() - before, milliseconds(200));
    EXPECT_EQ(result.records.size(), 17u);
    EXPECT_EQ(result.records.at(pid("Busy")).size(), 3u);
}

// A first scan of apps that the bar does not draw (macOS 27 draws only the icons that fit): before any
// reply nothing sets them apart. Twenty-four answer each message in 10 ms and read one item (50 ms); the
// slow one, listed last, answers in 30 ms and reads two (240 ms). Dealt in list order it would start only
// once three rounds of the others are done, at 150 ms. Its first answer shows it slow, and the rest of its
// read goes before the rest of every faster app's.
TEST_F(MenuBarScannerTest, AFirstScanTakesTheRestOfAReadFirstAnswersShowSlow) {
    WorldBuilder builder;
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back(fmt::format("App{}", i));
        builder.app(
            AppBuilder(fmt::format("com.example.app{}", i), names.back()).latency(milliseconds(10)).items(1));
    }
    names.push_back("Slow");
    builder.app(AppBuilder("com.example.slow", "Slow").latency(milliseconds(30)).items(2));
    build(builder);
    const std::vector<RunningApp> apps = only(names);
    ASSERT_EQ(apps.back().pid, pid("Slow"));

    Instant before = now();
    MenuBarScanner::ScanResult result = scanner->scanApps(apps, {});
    // Its first answer comes at 60 ms, after three rounds of first answers; the rest takes 210 ms.
    EXPECT_EQ(now() - before, milliseconds(270));
    EXPECT_EQ(result.records.size(), 25u);
    EXPECT_EQ(result.records.at(pid("Slow")).size(), 2u);
    // Each app's read counts its own time, not the wait for a reader between its two steps.
    EXPECT_EQ(scanner->memory().lastReadTimes.at(pid("Slow")), milliseconds(240));
    EXPECT_EQ(scanner->memory().lastReadTimes.at(pid("App0")), milliseconds(50));

    // From then on its last read ranks it first.
    before = now();
    scanner->scanApps(apps, {});
    EXPECT_EQ(now() - before, milliseconds(240));
}

TEST_F(MenuBarScannerTest, AScanOnItsQueueReadsSideBySide) {
    build(answeringApps(16, 0));
    std::vector<RunningApp> apps = only(appNames(16, 0));
    std::optional<MenuBarScanner::ScanResult> result;
    Instant before = now();
    spawn([](MenuBarScanner& scanner, std::vector<RunningApp> toRead,
             std::optional<MenuBarScanner::ScanResult>& out) -> Task<void> {
        out = co_await scanner.queue().run([&] { return scanner.scanApps(toRead, {}); });
    }(*scanner, apps, result));
    runUntilIdle();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->records.size(), 16u);
    EXPECT_EQ(now() - before, 2 * kAnswer);
}

}  // namespace menu_bar_scanner_test
}  // namespace
}  // namespace ombrix
