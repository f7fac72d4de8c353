/*
 * Tests MenuBarScanner::readRecords, which walks an app's extras menu bar through accessibility
 * and returns one StatusItemRecord per item, together with StatusItemRecord::elements and the
 * record's JSON form. The first half drives a simulated Mac through StatusItemRecordsWorldTest and
 * checks tree order, fields, frames as the app reports them, per-app timeouts and a one-second
 * budget for the whole read. The second half builds trees by hand with FakeApp on
 * FakeAccessibility to reach error codes and value types that the simulated Mac never gives.
 * Throughout, std::nullopt means the app gave no answer, while an empty vector means it answered
 * and had nothing to report.
 */
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "menubar/menu_bar_scanner.h"
#include "sim/sim_world.h"
#include "support/printers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace status_item_records_test {

using testing::AppBuilder;
using testing::FakeAccessibility;
using testing::ItemBuilder;
using testing::WorldBuilder;
using RunningApp = MenuBarScanner::RunningApp;
using Records = std::optional<std::vector<StatusItemRecord>>;

// Collects the titles in record order, so a whole read can be checked against an expected list in
// one assertion.
std::vector<std::optional<std::string>> titles(const std::vector<StatusItemRecord>& records) {
    std::vector<std::optional<std::string>> out;
    for (const StatusItemRecord& r : records) {
        out.push_back(r.title);
    }
    return out;
}

// ---- Against the simulated Mac ----

class StatusItemRecordsWorldTest : public testing::RuntimeTest {
protected:
    void build(const WorldBuilder& builder) {
        world = builder.build(runtime().home());
        ax = world->platform().accessibility;
        // The system-wide element gets 0.25 s; each app read brings its own timeout through
        // RunningApp.
        ax->setMessagingTimeout(ax->createSystemWide(), 0.25f);
    }
    RunningApp app(const std::string& name, float timeout = 0.25f) {
        // Dereferences pidOf, so the app must still be running when this is called; the Gone case
        // below builds its RunningApp before quitting for that reason.
        RunningApplicationRef ref = world->platform().workspace->runningApplication(*world->pidOf(name));
        return RunningApp{ref->processIdentifier(), ref->bundleIdentifier(), ref->localizedName(),
                          ref->bundlePath(),        ref->launchDate(),       timeout};
    }
    Records read(const std::string& name, float timeout = 0.25f) {
        // Wraps readRecords for an app found by name, with a timeout of 0.25 s unless one is
        // given.
        return MenuBarScanner::readRecords(ax, app(name, timeout));
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Accessibility> ax;
};

TEST_F(StatusItemRecordsWorldTest, ReadsEveryItemInTreeOrder) {
    build(WorldBuilder().app(
        AppBuilder("com.example.weather", "Weather")
            .path("/Applications/Weather Tools/Weather.app")
            .item(ItemBuilder().identifier("temp").title("72°").description("Now").help("Tip"))
            .item(ItemBuilder().title("Rain").group("forecast"))
            .item(ItemBuilder().title("Wind").group("forecast"))
            .item(ItemBuilder().title("").actions({}))));
    Records records = read("Weather");
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 4u);
    // The two grouped items sit in place of their group, so Rain and Wind follow 72° in tree
    // order.
    EXPECT_EQ(titles(*records),
              (std::vector<std::optional<std::string>>{"72°", "Rain", "Wind", std::nullopt}));
    const StatusItemRecord& first = records->at(0);
    EXPECT_EQ(first.pid, world->pidOf("Weather"));
    EXPECT_EQ(first.bundleID, "com.example.weather");
    EXPECT_EQ(first.appName, "Weather");
    EXPECT_EQ(first.bundlePath, "/Applications/Weather Tools/Weather.app");
    EXPECT_EQ(first.identifier, "temp");
    EXPECT_EQ(first.descriptionText, "Now");
    EXPECT_EQ(first.help, "Tip");
    // The first item was built without actions(), and it reports press and show-menu; the last
    // item, given none, reports none.
    EXPECT_EQ(first.actions, (std::vector<std::string>{AXAction::press, AXAction::showMenu}));
    EXPECT_TRUE(records->at(3).actions.empty());
    // Attributes the item never set stay nullopt rather than becoming empty strings.
    EXPECT_FALSE(records->at(1).identifier || records->at(1).descriptionText || records->at(1).help);
    std::vector<SimStatusItemView> drawn = world->screen().items;
    for (std::size_t i = 0; i < records->size(); ++i) {
        EXPECT_EQ(records->at(i).index, static_cast<int64_t>(i));
        // Each record is matched to its drawn view by owner and title; value_or lets the untitled
        // record match the view with an empty title.
        auto view = std::find_if(drawn.begin(), drawn.end(), [&](const SimStatusItemView& v) {
            return v.ownerPID == records->at(i).pid && v.title == records->at(i).title.value_or("");
        });
        ASSERT_NE(view, drawn.end());
        // The reported frame equals the drawn one because this app reports no lag and no offset.
        EXPECT_EQ(records->at(i).frame, view->frame);
    }

    // The live elements come in the same order, so a record's index names its element.
    std::vector<AXElement> elements = StatusItemRecord::elements(ax, *world->pidOf("Weather"), 0.5f);
    ASSERT_EQ(elements.size(), 4u);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].string(AXAttribute::title).value_or(""), records->at(i).title.value_or(""));
    }
}

TEST_F(StatusItemRecordsWorldTest, FramesAreWhatTheAppReports) {
    build(WorldBuilder().app(
        AppBuilder("com.example.laggy", "Laggy")
            .item(ItemBuilder().autosaveName("growing").title("a"))
            .item(ItemBuilder().autosaveName("lagging").reportedFrameLag(milliseconds(400)))
            .item(ItemBuilder().autosaveName("off").reportedFrameOffset(Point{0, 30}))));
    pid_t pid = *world->pidOf("Laggy");
    // Frame of the named item as it is drawn on screen, or an empty Rect if no view has that id.
    auto drawn = [&](const std::string& name) {
        SimItemID id = *world->findItem(pid, name);
        for (const SimStatusItemView& v : world->screen().items) {
            if (v.id == id) {
                return v.frame;
            }
        }
        return Rect();
    };
    // Reads the records afresh on every call; nullopt unless the read succeeds with exactly three
    // records.
    auto reported = [&](std::size_t index) {
        Records records = read("Laggy");
        return records && records->size() == 3 ? records->at(index).frame : std::nullopt;
    };
    EXPECT_EQ(reported(1), drawn("lagging"));
    // The offset item reports a frame shifted by (0, 30) from where it is drawn, and the record
    // keeps that report as it is.
    EXPECT_EQ(reported(2), drawn("off").offsetBy(0, 30));

    // An item on the right grows, pushing both left: the lagging app still reports the old place for
    // 400 ms, the other follows at once.
    const Rect before = drawn("lagging");
    // Widening the rightmost item to 80 moves the other two leftward on screen.
    ASSERT_TRUE(world->setItemLength(*world->findItem(pid, "growing"), 80));
    ASSERT_NE(drawn("lagging"), before);
    EXPECT_EQ(reported(1), before);
    EXPECT_EQ(reported(2), drawn("off").offsetBy(0, 30));
    // Once the 400 ms lag has passed, the lagging item's report catches up with the drawn frame.
    runtime().advance(milliseconds(400));
    EXPECT_EQ(reported(1), drawn("lagging"));
}

TEST_F(StatusItemRecordsWorldTest, NothingThereIsNotAFailure) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.plain", "Plain").noExtrasMenuBar().items(1))
              .app(AppBuilder("com.example.none", "None"))
              .app(AppBuilder("com.example.hung", "Hung").hung().items(1))
              .app(AppBuilder("com.example.gone", "Gone").items(1)));
    // An app without an extras menu bar and an app with no items both answer with an empty list,
    // not with nullopt.
    EXPECT_EQ(read("Plain"), std::vector<StatusItemRecord>{});
    EXPECT_EQ(read("None"), std::vector<StatusItemRecord>{});
    EXPECT_TRUE(StatusItemRecord::elements(ax, *world->pidOf("Plain"), 0.5f).empty());

    // A process that has ended answers "invalid element": nothing there.
    RunningApp gone = app("Gone");
    world->quit("Gone");
    EXPECT_EQ(MenuBarScanner::readRecords(ax, gone), std::vector<StatusItemRecord>{});

    // An app that does not answer costs the app's own timeout, then counts as unresponsive.
    Instant before = now();
    EXPECT_EQ(read("Hung", 0.1f), std::nullopt);
    // Exactly the 0.1 s passed in elapses, not the 0.25 s default.
    EXPECT_EQ(now() - before, seconds(0.1f));

    // Without trust every call is refused: that is no answer either.
    world->setAccessibilityTrusted(false);
    // An app that answered with an empty list while trusted now gives nullopt.
    EXPECT_EQ(read("None"), std::nullopt);
}

TEST_F(StatusItemRecordsWorldTest, TheBudgetCoversTheWholeRead) {
    // Each message costs 50 ms: two for the bar, one role read per child, two per item.
    build(WorldBuilder()
              .app(AppBuilder("com.example.four", "Four").latency(milliseconds(50)).items(4))
              .app(AppBuilder("com.example.ten", "Ten").latency(milliseconds(50)).items(10)));
    Instant before = now();
    Records four = read("Four");
    ASSERT_TRUE(four);
    EXPECT_EQ(four->size(), 4u);
    // 2 + 4 + 2 × 4 = 14 messages at 50 ms is 700 ms, inside the one-second budget, so all four
    // records come back.
    EXPECT_EQ(now() - before, milliseconds(50 * (2 + 4 + 2 * 4)));
    // Ten items pass the second before the last one is read: the read is dropped, not shortened.
    before = now();
    EXPECT_EQ(read("Ten"), std::nullopt);
    // Two bar messages and ten role reads take 600 ms, and four items reach 1000 ms; the fifth
    // item brings the total to 1100 ms, past the second, and the read ends there with nullopt.
    EXPECT_EQ(now() - before, milliseconds(50 * (2 + 10 + 2 * 5)));
}

TEST_F(StatusItemRecordsWorldTest, AChildWhoseRoleCannotBeReadIsAnItem) {
    // Role reads take a second, longer than the 0.25 s read timeout, so no child's role can be
    // read.
    build(WorldBuilder().app(AppBuilder("com.example.slowrole", "SlowRole")
                                 .attributeLatency(AXAttribute::role, seconds(1))
                                 .item(ItemBuilder().title("Plain"))
                                 .item(ItemBuilder().title("In").group("g"))
                                 .item(ItemBuilder().title("Too").group("g"))));
    Records records = read("SlowRole");
    ASSERT_TRUE(records);
    // The group itself stands as one item, since its role could not be told.
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ(records->at(0).title, "Plain");
    // The group stands as the second record, and it has no title of its own.
    EXPECT_EQ(records->at(1).title, std::nullopt);
}

// ---- Against a hand-built tree, for the answers the simulated Mac does not give ----

constexpr pid_t kPid = 612;

// A hand-built accessibility tree for kPid: the app element points at bar through extrasMenuBar,
// and bar has the menu bar role; tests attach children to bar themselves.
struct FakeApp {
    FakeApp() {
        ax->set(ax->app(kPid), AXAttribute::extrasMenuBar, AXObject(bar));
        ax->set(bar, AXAttribute::role, AXObject(AXRole::menuBar));
    }
    // Every item gets the same frame and a press action, so tests only vary the title and the
    // role.
    AXUIElement item(const std::string& title, const char* role = AXRole::menuBarItem) {
        AXUIElement e = ax->element(kPid);
        ax->set(e, AXAttribute::role, AXObject(role)).set(e, AXAttribute::title, AXObject(title));
        ax->frame(e, Rect(100, 0, 30, 24)).actions(e, {AXAction::press});
        return e;
    }
    AXUIElement group(const std::vector<AXUIElement>& members) {
        AXUIElement g = ax->element(kPid);
        ax->set(g, AXAttribute::role, AXObject(AXRole::group)).children(g, members);
        return g;
    }
    Records read(float timeout = 0.25f) {
        // Reads kPid with no bundle path and a default launch date; only the timeout changes from
        // call to call.
        return MenuBarScanner::readRecords(
            ax, RunningApp{kPid, "com.example.app", "App", std::nullopt, {}, timeout});
    }

    std::shared_ptr<FakeAccessibility> ax = std::make_shared<FakeAccessibility>();
    // bar is created from ax, so ax must stay declared above it: members are set up in declaration
    // order, before the constructor body uses both.
    AXUIElement bar = ax->element(kPid);
};

class StatusItemRecordsFakeTest : public testing::RuntimeTest {};

TEST_F(StatusItemRecordsFakeTest, GroupsStandForTheirMenuBarItems) {
    FakeApp app;
    AXUIElement one = app.item("one");
    // A button inside a group is not a menu bar item; the group gives up only its two menu bar
    // items, "two" and "three".
    AXUIElement other = app.item("not an item", "AXButton");
    AXUIElement group = app.group({app.item("two"), other, app.item("three")});
    AXUIElement four = app.item("four");
    app.ax->fail(four, AXAttribute::role, AXError::cannotComplete);   // still an item
    app.ax->fail(four, AXAttribute::size, AXError::noValue);          // no frame
    app.ax->fail(four, AXAttribute::title, AXError::cannotComplete);  // no title, the read goes on
    app.ax->set(four, AXAttribute::help, AXObject(int64_t{3}));       // not a string
    app.ax->actions(four, {});
    app.ax->children(app.bar, {one, group, four});

    Records records = app.read();
    ASSERT_TRUE(records);
    EXPECT_EQ(titles(*records),
              (std::vector<std::optional<std::string>>{"one", "two", "three", std::nullopt}));
    // index counts records, not the bar's children: four is the bar's third child but the fourth
    // record, index 3.
    EXPECT_EQ(records->at(3).index, 3);
    EXPECT_EQ(records->at(3).frame, std::nullopt);
    // A help value stored as an integer reads as no help.
    EXPECT_EQ(records->at(3).help, std::nullopt);
    EXPECT_EQ(records->at(0).frame, Rect(100, 0, 30, 24));
    EXPECT_EQ(records->at(0).actions, std::vector<std::string>{AXAction::press});
    // The RunningApp given by read() has no bundle path.
    EXPECT_EQ(records->at(0).bundlePath, std::nullopt);

    // The elements walk meets the same four, and every element read carries the app's timeout.
    std::vector<AXElement> elements = StatusItemRecord::elements(app.ax, kPid, 0.5f);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].raw(), one);
    EXPECT_EQ(elements[3].raw(), four);
    // A read with 0.1 s must set that timeout on every element it touches, the skipped button
    // included.
    app.read(0.1f);
    for (AXUIElement e : {app.ax->app(kPid), app.bar, one, group, four, other}) {
        EXPECT_EQ(app.ax->timeoutOf(e), 0.1f);
    }
}

TEST_F(StatusItemRecordsFakeTest, ErrorClasses) {
    // Errors that mean "nothing there": the read still succeeds, with whatever records remain.
    const AXError emptyAnswers[] = {AXError::noValue, AXError::notImplemented, AXError::attributeUnsupported,
                                    AXError::invalidUIElement};
    // Errors that mean "no answer": the whole read gives nullopt.
    const AXError noAnswers[] = {AXError::cannotComplete, AXError::failure, AXError::apiDisabled,
                                 AXError::illegalArgument};
    // Where the error is met, and what the read gives for an empty answer there.
    struct Place {
        const char* name;
        std::function<void(FakeApp&, AXError)> setUp;
        std::vector<std::optional<std::string>> emptyAnswerTitles;
    } places[] = {
        {"the app's extras menu bar",
         [](FakeApp& a, AXError e) { a.ax->fail(a.ax->app(kPid), AXAttribute::extrasMenuBar, e); },
         {}},
        {"the bar's children",
         [](FakeApp& a, AXError e) { a.ax->fail(a.bar, AXAttribute::children, e); },
         {}},
        {"a group's children",
         [](FakeApp& a, AXError e) {
             // An empty group whose children cannot be read, placed between two plain items that
             // survive an empty-answer error.
             AXUIElement g = a.group({});
             a.ax->fail(g, AXAttribute::children, e);
             a.ax->children(a.bar, {a.item("before"), g, a.item("after")});
         },
         {"before", "after"}},
    };
    for (const Place& place : places) {
        for (AXError e : emptyAnswers) {
            FakeApp app;
            place.setUp(app, e);
            Records records = app.read();
            // The message names the place and the error's numeric value, so a failure points at
            // its case.
            ASSERT_TRUE(records) << place.name << " " << static_cast<int>(e);
            EXPECT_EQ(titles(*records), place.emptyAnswerTitles) << place.name << " " << static_cast<int>(e);
        }
        for (AXError e : noAnswers) {
            FakeApp app;
            place.setUp(app, e);
            EXPECT_EQ(app.read(), std::nullopt) << place.name << " " << static_cast<int>(e);
        }
    }

    // Other shapes of "nothing there": a bar that is not an element, children that are not a list.
    FakeApp notElement;
    // extrasMenuBar holding a string rather than an element counts as no bar at all.
    notElement.ax->set(notElement.ax->app(kPid), AXAttribute::extrasMenuBar, AXObject("bar"));
    EXPECT_EQ(notElement.read(), std::vector<StatusItemRecord>{});
    FakeApp notList;
    // Children given as a string rather than a list count as no children.
    notList.ax->set(notList.bar, AXAttribute::children, AXObject("x"));
    EXPECT_EQ(notList.read(), std::vector<StatusItemRecord>{});

    // An item whose attributes cannot be read at all fails the whole app; its action names never do.
    FakeApp failing;
    AXUIElement item = failing.item("x");
    failing.ax->children(failing.bar, {failing.item("fine"), item});
    // Every attribute of the second item fails with cannotComplete, a "no answer" error.
    failing.ax->failAll(item, AXError::cannotComplete);
    EXPECT_EQ(failing.read(), std::nullopt);
    // The elements walk still yields both items even though the records read fails.
    EXPECT_EQ(StatusItemRecord::elements(failing.ax, kPid, 0.5f).size(), 2u);
}

TEST(StatusItemRecordTest, JsonForm) {
    // Positional fields: pid, bundle ID, app name, bundle path, index, identifier, title,
    // description, help, frame, actions.
    StatusItemRecord full{612,     "com.example.app", "App",  "/Applications/App.app", 2,          "id",
                          "Title", "Description",     "Help", Rect(10, 0, 22.5, 24),   {"AXPress"}};
    EXPECT_EQ(StatusItemRecord::fromJson(full.toJson()), full);
    // A frame is written as [[x, y], [width, height]].
    EXPECT_EQ(full.toJson()["frame"], parseJson("[[10,0],[22.5,24]]"));

    StatusItemRecord bare{42, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}};
    // Optionals left empty are not written at all; pid, index and actions are written even when
    // zero or empty.
    EXPECT_EQ(bare.toJson(), parseJson(R"({"pid":42,"index":0,"actions":[]})"));
    // pid, index and actions are required; nulls and unknown keys are ignored, while a non-string
    // action, a non-string title or a frame that is not two pairs rejects the whole record.
    struct Case {
        const char* json;
        std::optional<StatusItemRecord> expected;
    } cases[] = {
        {R"({"pid": 42, "index": 0, "actions": []})", bare},
        {R"({"pid": 42, "index": 0, "actions": [], "title": null, "frame": null, "other": 1})", bare},
        {R"({"pid": 42, "index": 0})", std::nullopt},
        {R"({"pid": 42, "actions": []})", std::nullopt},
        {R"({"pid": 42, "index": 0, "actions": [1]})", std::nullopt},
        {R"({"pid": 42, "index": 0, "actions": [], "title": 5})", std::nullopt},
        {R"({"pid": 42, "index": 0, "actions": [], "frame": [1, 2]})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusItemRecord::fromJson(*parseJson(c.json)), c.expected) << c.json;
    }
}

}  // namespace status_item_records_test
}  // namespace
}  // namespace ombrix
