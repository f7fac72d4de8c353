/*
 * Tests DrawnItemsReader, which reads the menu bar agent's accessibility tree into drawn
 * snapshots, identified wrapper lists, raw wrapper walks and press targets. The first tests run
 * against a simulated system built by WorldBuilder, whose screen list gives the expected frames
 * and owners. The rest run against FakeAgent, which builds bars, wrappers, system elements and
 * overflow buttons directly on a FakeAccessibility, so that chosen error codes and malformed
 * values can be injected. Outcomes are asserted through isComplete, hasEveryFrame, firstFailure
 * and identifierUnread. A final pair covers overlappingIndices and the JSON forms of DrawnItem and
 * DrawnSnapshot.
 */
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "menubar/drawn_items_reader.h"
#include "sim/sim_world.h"
#include "support/printers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace drawn_items_reader_test {

using testing::AppBuilder;
using testing::FakeAccessibility;
using testing::FakeWorkspace;
using testing::ItemBuilder;
using testing::WorldBuilder;

constexpr const char* kWifi = "com.apple.menuextra.wifi";
constexpr const char* kClock = "com.apple.menuextra.clock";
// Every reader call passes the reader's own timeout, so the tests exercise the value the code
// ships with.
constexpr float kTimeout = DrawnItemsReader::kTimeout;

// ---- Against the simulated Mac ----

class DrawnItemsReaderWorldTest : public testing::RuntimeTest {
protected:
    // Must run before read or agent. Each call replaces the world and rebinds ax and workspace,
    // which lets one test switch to a second world, as NothingWithoutTrustOrAgent does.
    void build(const WorldBuilder& builder) {
        world = builder.build(runtime().home());
        ax = world->platform().accessibility;
        workspace = world->platform().workspace;
    }
    // details controls whether system items get their role and system identifier filled in.
    std::optional<DrawnSnapshot> read(bool details = true) {
        return DrawnItemsReader::read(ax, *workspace, details, kTimeout);
    }
    // pidOf's optional is dereferenced unchecked, so call this only in worlds where the agent
    // runs.
    pid_t agent() { return *world->pidOf(DrawnItemsReader::kAgentBundleID); }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Accessibility> ax;
    std::shared_ptr<Workspace> workspace;
};

// Each snapshot item lines up with the simulated screen item at the same index. System items
// report the agent's pid and bundle ID, while app items report their own owner.
TEST_F(DrawnItemsReaderWorldTest, ReadsEveryDrawnIconLeftToRight) {
    build(WorldBuilder()
              .version(27, 0)
              .display(1440, 900)
              .systemItem(ItemBuilder().identifier(kWifi))
              .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().identifier("weather"))));
    std::optional<DrawnSnapshot> snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->isComplete);
    EXPECT_FALSE(snapshot->hasOverflowButton);
    EXPECT_EQ(snapshot->barFrames, std::vector<Rect>{Rect(0, 0, 1440, 24)});
    // Virtual time: nothing answered slowly.
    EXPECT_EQ(snapshot->readMicroseconds, 0);

    // Comparing index by index with the simulator's screen list requires the reader's
    // left-to-right order to equal that list's order.
    std::vector<SimStatusItemView> drawn = world->screen().items;
    ASSERT_EQ(snapshot->items.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const DrawnItem& item = snapshot->items[i];
        EXPECT_EQ(item.frame, drawn[i].frame) << i;
        if (drawn[i].isSystem) {
            EXPECT_TRUE(item.isSystem);
            EXPECT_EQ(item.pid, agent());
            EXPECT_EQ(item.bundleID, DrawnItemsReader::kAgentBundleID);
            EXPECT_EQ(item.systemIdentifier, drawn[i].identifier);
            EXPECT_EQ(item.role, AXRole::menuBarItem);
        } else {
            EXPECT_EQ(item.pid, drawn[i].ownerPID);
            EXPECT_EQ(item.bundleID, drawn[i].ownerBundleIdentifier);
            // App items never carry a system identifier or a role, even in a detailed read.
            EXPECT_FALSE(item.isSystem || item.systemIdentifier || item.role);
        }
    }
    // pids() gives the distinct owners: here the agent, for all system items, and the one app.
    EXPECT_EQ(snapshot->pids(), (std::set<pid_t>{agent(), *world->pidOf("Weather")}));

    // Without details system items carry neither role nor identifier.
    std::optional<DrawnSnapshot> plain = read(false);
    for (const DrawnItem& item : plain->items) {
        EXPECT_FALSE(item.systemIdentifier || item.role);
    }
}

// With a second display at x=1440, each bar draws its own copy of the system items, so the clock
// appears twice.
TEST_F(DrawnItemsReaderWorldTest, EveryBarRepeatsTheSystemItems) {
    build(WorldBuilder()
              .version(27, 0)
              .display(1440, 900)
              .display(1920, 1080, 1, std::nullopt, Point{1440, 0})
              .app(AppBuilder("com.example.a", "A").items(1)));
    std::optional<DrawnSnapshot> snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->barFrames, (std::vector<Rect>{Rect(0, 0, 1440, 24), Rect(1440, 0, 1920, 24)}));
    int clocks = 0;
    for (const DrawnItem& item : snapshot->items) {
        clocks += item.systemIdentifier == kClock ? 1 : 0;
    }
    EXPECT_EQ(clocks, 2);
    // The app's one icon is drawn on the main bar only.
    EXPECT_EQ(snapshot->items.size(), 5u);
}

// Thirty 60-point icons need 1800 points, more than the 1440-point bar, which forces the overflow
// button.
TEST_F(DrawnItemsReaderWorldTest, AFullBarShowsTheOverflowButton) {
    WorldBuilder builder;
    builder.version(27, 0).display(1440, 900);
    for (int i = 0; i < 30; ++i) {
        builder.app(
            AppBuilder("com.example.app" + std::to_string(i), "App " + std::to_string(i)).items(1, 60));
    }
    build(builder);
    std::optional<DrawnSnapshot> snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->hasOverflowButton);
    ASSERT_EQ(snapshot->overflowButtonFrames.size(), 1u);
    // The reader accepts an overflow button only up to 40 points wide; see the OverflowButton
    // test.
    EXPECT_LE(snapshot->overflowButtonFrames[0].width(), 40);
    // Icons that do not fit are not listed.
    EXPECT_LT(snapshot->items.size(), 32u);
    // Every listed icon lies right of the overflow button; icons hidden behind it are not
    // reported.
    for (const DrawnItem& item : snapshot->items) {
        EXPECT_GE(item.frame.minX(), snapshot->overflowButtonFrames[0].maxX());
    }
}

TEST_F(DrawnItemsReaderWorldTest, NothingWithoutTrustOrAgent) {
    // Without accessibility trust, read, identifiedRead and pressWrapper all give nothing.
    build(WorldBuilder().version(27, 0).untrusted());
    EXPECT_FALSE(read());
    EXPECT_FALSE(DrawnItemsReader::identifiedRead(ax, agent(), kTimeout));
    EXPECT_FALSE(DrawnItemsReader::pressWrapper(ax, kClock, agent(), kTimeout, std::nullopt));

    // Below 27 no agent runs.
    build(WorldBuilder().version(26, 4));
    EXPECT_FALSE(DrawnItemsReader::menuBarAgentPID(*workspace));
    EXPECT_FALSE(read());
}

// Identified wrappers run left to right across both bars: the app's wrapper, then wifi, control
// center and clock on the main bar, then the same three on the second display.
TEST_F(DrawnItemsReaderWorldTest, IdentifiesSystemWrappersAndFindsWhatToPress) {
    build(
        WorldBuilder()
            .version(27, 0)
            .display(1440, 900)
            .display(1920, 1080, 1, std::nullopt, Point{1440, 0})
            .systemItem(ItemBuilder().identifier(kWifi))
            .app(
                AppBuilder("com.example.a", "A").item(ItemBuilder().identifier("com.apple.menuextra.fake"))));
    std::optional<IdentifiedRead> identified = DrawnItemsReader::identifiedRead(ax, agent(), kTimeout);
    ASSERT_TRUE(identified);
    EXPECT_TRUE(identified->isComplete);
    EXPECT_TRUE(identified->hasEveryFrame);
    EXPECT_FALSE(identified->firstFailure);
    std::vector<std::optional<std::string>> ids;
    for (const IdentifiedWrapper& w : identified->wrappers) {
        ids.push_back(w.identifier);
        EXPECT_FALSE(w.identifierUnread);
    }
    // An app's wrapper is never identified, whatever its element carries.
    EXPECT_EQ(ids, (std::vector<std::optional<std::string>>{
                       std::nullopt, kWifi, "com.apple.menuextra.controlcenter", kClock, kWifi,
                       "com.apple.menuextra.controlcenter", kClock}));
    // The app's wrapper is attributed to the app's pid, not to the agent that hosts the wrapper.
    EXPECT_EQ(identified->wrappers[0].pid, world->pidOf("A"));

    // The clock of the second display, by where it is expected.
    const Rect secondClock = identified->wrappers[6].frame;
    // Given the second clock's frame, pressWrapper picks that clock rather than the first one by
    // identifier.
    std::optional<DrawnItemsReader::PressTarget> target =
        DrawnItemsReader::pressWrapper(ax, kClock, agent(), kTimeout, secondClock);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->actionNames, std::vector<std::string>{AXAction::press});
    EXPECT_EQ(ax->pid(target->element.raw()), agent());
    std::optional<DrawnItemsReader::Walk> walk = DrawnItemsReader::walkWrappers(ax, agent(), kTimeout);
    // tree[0] is the wrapper itself, so tree.at(1) is the first element below it, the one carrying
    // the identifier and the press action.
    EXPECT_EQ(target->element, walk->wrappers[6].tree.at(1));
    // Without a rectangle, the first clock.
    EXPECT_EQ(DrawnItemsReader::pressWrapper(ax, kClock, agent(), kTimeout, std::nullopt)->element,
              walk->wrappers[3].tree.at(1));
}

// ---- Against a hand-built agent, for answers the simulated Mac does not give ----

constexpr pid_t kAgent = 408;
// kAgent is registered under the agent bundle ID and kApp under an app ID. Pid 700, used below, is
// in neither, so its items carry no bundle ID.
constexpr pid_t kApp = 612;

// Hand-builds the agent's tree on a FakeAccessibility. bar() adds a window, and wrapper() adds a
// child to a given bar, so call order sets the bars' and wrappers' order. system, app and overflow
// are shapes of wrapper, and slow makes an element whose identifier read times out.
class FakeAgent {
public:
    FakeAgent() {
        workspace.add(kAgent, DrawnItemsReader::kAgentBundleID);
        workspace.add(kApp, "com.example.app");
    }

    // Each call appends one bar and re-publishes the agent's complete windows list. The first bar,
    // at the default frame, acts as the main bar.
    AXUIElement bar(const Rect& frame = Rect(0, 0, 1440, 24)) {
        AXUIElement b = ax->element(kAgent);
        ax->frame(b, frame);
        bars_.push_back(b);
        ax->elements(ax->app(kAgent), AXAttribute::windows, bars_);
        return b;
    }
    // Wrappers are kept per bar under the bar element's id, and the bar's children list is re-set
    // in full each time so that earlier wrappers stay listed.
    AXUIElement wrapper(AXUIElement bar, const Rect& frame, const std::vector<AXUIElement>& children) {
        AXUIElement w = ax->element(kAgent);
        ax->frame(w, frame);
        ax->children(w, children);
        wrappers_[bar.id].push_back(w);
        ax->children(bar, wrappers_[bar.id]);
        return w;
    }
    // A system item: one agent element carrying the identifier and pressable.
    AXUIElement system(AXUIElement bar, const Rect& frame, const std::optional<std::string>& identifier,
                       const char* role = AXRole::menuBarItem) {
        AXUIElement e = ax->element(kAgent);
        // An identifier that fails with noValue is "nothing there", not a failed read, so such a
        // system item still leaves the read complete.
        if (identifier) {
            ax->set(e, AXAttribute::identifier, AXObject(*identifier));
        } else {
            ax->fail(e, AXAttribute::identifier, AXError::noValue);
        }
        // The role defaults to menu bar item. Passing AXRole::button makes a detailed read treat
        // the item as the overflow button.
        ax->set(e, AXAttribute::role, AXObject(role)).actions(e, {AXAction::press});
        return wrapper(bar, frame, {e});
    }
    // The inner element belongs to pid, not the agent. That is how the reader tells an app's
    // wrapper apart and which owner it reports.
    AXUIElement app(AXUIElement bar, const Rect& frame, pid_t pid = kApp) {
        AXUIElement e = ax->element(pid);
        return wrapper(bar, frame, {e});
    }
    // An agent element whose identifier read times out.
    AXUIElement slow() {
        // The identifier fails with cannotComplete, a real failure. The children fail with
        // noValue, so the walk finds nothing below this element without recording a second error.
        AXUIElement e = ax->element(kAgent);
        ax->fail(e, AXAttribute::identifier, AXError::cannotComplete)
            .fail(e, AXAttribute::children, AXError::noValue);
        return e;
    }
    // An empty wrapper whose role is button. The reader lists it as an overflow button only if its
    // frame is narrow enough.
    AXUIElement overflow(AXUIElement bar, const Rect& frame) {
        AXUIElement w = wrapper(bar, frame, {});
        ax->set(w, AXAttribute::role, AXObject(AXRole::button));
        return w;
    }
    std::optional<DrawnSnapshot> read(bool details = true) {
        return DrawnItemsReader::read(ax, workspace, details, kTimeout);
    }
    std::optional<IdentifiedRead> identified() {
        return DrawnItemsReader::identifiedRead(ax, kAgent, kTimeout);
    }

    // Shared because the reader takes its accessibility source as a shared pointer. Tests also
    // reach in through it to inject failures.
    std::shared_ptr<FakeAccessibility> ax = std::make_shared<FakeAccessibility>();
    FakeWorkspace workspace;

private:
    std::vector<AXUIElement> bars_;
    // Keyed by the bar element's id, so each bar keeps its own ordered wrapper list.
    std::map<uint64_t, std::vector<AXUIElement>> wrappers_;
};

class DrawnItemsReaderFakeTest : public testing::RuntimeTest {};

TEST_F(DrawnItemsReaderFakeTest, OneItemPerProcessAndPlace) {
    FakeAgent agent;
    AXUIElement bar = agent.bar();
    agent.app(bar, Rect(612.4, 0, 30, 24));
    agent.app(bar, Rect(611.6, 0, 30, 24));  // rounds to the same whole point: dropped
    agent.app(bar, Rect(612.4, 0, 30, 24), 700);
    agent.app(bar, Rect(-0.4, 0, 30, 24));
    agent.app(bar, Rect(0.4, 0, 30, 24));  // 0 and -0 are one place
    agent.system(bar, Rect(1300, 0, 30, 24), kClock);
    std::optional<DrawnSnapshot> snapshot = agent.read();
    ASSERT_TRUE(snapshot);
    std::vector<std::pair<pid_t, double>> items;
    for (const DrawnItem& item : snapshot->items) {
        items.emplace_back(item.pid, item.frame.minX());
    }
    EXPECT_EQ(items, (std::vector<std::pair<pid_t, double>>{
                         {kApp, -0.4}, {kApp, 612.4}, {700, 612.4}, {kAgent, 1300}}));
    // A process the workspace does not list has no bundle identifier.
    EXPECT_EQ(snapshot->items[1].bundleID, "com.example.app");
    EXPECT_EQ(snapshot->items[2].bundleID, std::nullopt);
    EXPECT_TRUE(snapshot->isComplete);
}

TEST_F(DrawnItemsReaderFakeTest, IncompleteReads) {
    struct Case {
        const char* name;
        std::function<void(FakeAgent&, AXUIElement bar)> setUp;
        std::size_t items;
        // Most cases keep a clock on the main bar, so their item count includes it. "only app
        // items" drops the clock, and that alone makes the read incomplete.
        bool withClock = true;
    } cases[] = {
        {"only app items", [](FakeAgent& a, AXUIElement bar) { a.app(bar, Rect(100, 0, 30, 24)); }, 1, false},
        {"a wrapper's frame fails",
         [](FakeAgent& a, AXUIElement bar) {
             // The wrapper whose size read fails is left out, so only the clock remains, yet the
             // read is marked incomplete.
             a.ax->fail(a.app(bar, Rect(100, 0, 30, 24)), AXAttribute::size, AXError::cannotComplete);
         },
         1},
        {"a wrapper does not answer",
         [](FakeAgent& a, AXUIElement bar) {
             a.ax->failAll(a.app(bar, Rect(100, 0, 30, 24)), AXError::cannotComplete);
         },
         1},
        {"a wrapper's children fail",
         [](FakeAgent& a, AXUIElement bar) {
             a.ax->fail(a.app(bar, Rect(100, 0, 30, 24)), AXAttribute::children, AXError::cannotComplete);
         },
         1},
        {"a wrapper's frame is not finite",
         [](FakeAgent& a, AXUIElement bar) { a.app(bar, Rect(std::nan(""), 0, 30, 24)); }, 1},
        {"a second bar's children fail",
         [](FakeAgent& a, AXUIElement) {
             // A second bar whose wrapper list fails marks the whole read incomplete while keeping
             // the main bar's clock.
             a.ax->fail(a.bar(Rect(1440, 0, 1920, 24)), AXAttribute::children, AXError::failure);
         },
         1},
        {"a second bar's children are not a list",
         [](FakeAgent& a, AXUIElement) {
             a.ax->set(a.bar(Rect(1440, 0, 1920, 24)), AXAttribute::children, "x");
         },
         1},
    };
    // Every case gets a fresh agent, so injected failures never carry over to the next case.
    for (const Case& c : cases) {
        FakeAgent agent;
        AXUIElement bar = agent.bar();
        if (c.withClock) {
            agent.system(bar, Rect(1300, 0, 30, 24), kClock);
        }
        c.setUp(agent, bar);
        std::optional<DrawnSnapshot> snapshot = agent.read();
        ASSERT_TRUE(snapshot) << c.name;
        EXPECT_FALSE(snapshot->isComplete) << c.name;
        EXPECT_EQ(snapshot->items.size(), c.items) << c.name;
    }

    // No bar window, or a failed list of them: no snapshot at all.
    FakeAgent empty;
    // An empty windows list and a failed windows read both give no snapshot, unlike a failing bar
    // or wrapper, which gives a partial one.
    empty.ax->set(empty.ax->app(kAgent), AXAttribute::windows, AXObject(AXArray{}));
    EXPECT_FALSE(empty.read());
    empty.ax->fail(empty.ax->app(kAgent), AXAttribute::windows, AXError::cannotComplete);
    EXPECT_FALSE(empty.read());

    // A bar without wrappers (no value) is complete apart from having no system item.
    FakeAgent noValue;
    AXUIElement bar = noValue.bar();
    // A bar whose children read fails with noValue still contributes its frame to barFrames.
    noValue.ax->fail(bar, AXAttribute::children, AXError::noValue);
    std::optional<DrawnSnapshot> snapshot = noValue.read();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->items.empty());
    EXPECT_EQ(snapshot->barFrames.size(), 1u);
}

TEST_F(DrawnItemsReaderFakeTest, ErrorClasses) {
    // Here only "no value" and "attribute unsupported" mean that nothing is there; every other error,
    // "not implemented" and "invalid element" among them, is a failed read.
    struct Code {
        AXError error;
        bool nothingThere;
    } codes[] = {{AXError::noValue, true},         {AXError::attributeUnsupported, true},
                 {AXError::notImplemented, false}, {AXError::invalidUIElement, false},
                 {AXError::cannotComplete, false}, {AXError::failure, false}};
    for (const Code& code : codes) {
        // The error code is cast to int so that a failing expectation prints the numeric code.
        const int c = static_cast<int>(code.error);
        {
            // A second bar's wrappers.
            FakeAgent agent;
            agent.system(agent.bar(), Rect(1300, 0, 30, 24), kClock);
            // The second bar's children fail with the code under test. Only the "nothing there"
            // codes keep the snapshot complete and the identified read's frames whole.
            agent.ax->fail(agent.bar(Rect(1440, 0, 1920, 24)), AXAttribute::children, code.error);
            EXPECT_EQ(agent.read()->isComplete, code.nothingThere) << c;
            EXPECT_EQ(agent.identified()->hasEveryFrame, code.nothingThere) << c;
        }
        {
            // A system item's identifier, and its element's children, in the walk.
            FakeAgent agent;
            AXUIElement element = agent.ax->element(kAgent);
            // Both reads on the only element fail with the same code. The wrapper's own frame
            // still reads, which is why hasEveryFrame holds for every code.
            agent.ax->fail(element, AXAttribute::identifier, code.error)
                .fail(element, AXAttribute::children, code.error);
            agent.wrapper(agent.bar(), Rect(100, 0, 30, 24), {element});
            std::optional<IdentifiedRead> read = agent.identified();
            EXPECT_EQ(read->isComplete, code.nothingThere) << c;
            EXPECT_EQ(read->wrappers.at(0).identifierUnread, !code.nothingThere) << c;
            EXPECT_TRUE(read->hasEveryFrame) << c;
        }
    }
}

TEST_F(DrawnItemsReaderFakeTest, OverflowButton) {
    FakeAgent agent;
    AXUIElement main = agent.bar();
    AXUIElement second = agent.bar(Rect(1440, 0, 1920, 24));
    agent.system(main, Rect(1300, 0, 30, 24), kClock);
    agent.overflow(main, Rect(200, 0, 40, 24));
    // A frame equal to one already listed is deduplicated even when it comes from another bar.
    agent.overflow(second, Rect(200, 0, 40, 24));  // the same frame again: listed once
    agent.overflow(main, Rect(300, 0, 40.5, 24));  // too wide
    // A button whose role read fails does not count as an overflow button.
    agent.ax->fail(agent.overflow(main, Rect(400, 0, 20, 24)), AXAttribute::role, AXError::cannotComplete);
    // A button whose role reads as group does not count either.
    agent.ax->set(agent.overflow(main, Rect(500, 0, 20, 24)), AXAttribute::role, AXObject(AXRole::group));
    std::optional<DrawnSnapshot> snapshot = agent.read();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->hasOverflowButton);
    EXPECT_EQ(snapshot->overflowButtonFrames, std::vector<Rect>{Rect(200, 0, 40, 24)});
    // A role read that fails changes no flag.
    EXPECT_TRUE(snapshot->isComplete);
    // identifiedRead reports the same overflow frames as read.
    EXPECT_EQ(agent.identified()->overflowButtonFrames, std::vector<Rect>{Rect(200, 0, 40, 24)});

    // With details, a system item whose element is a button is the overflow button too, and stays listed.
    FakeAgent button;
    AXUIElement bar = button.bar();
    button.system(bar, Rect(1300, 0, 30, 24), kClock);
    // With details, this system item's button role raises hasOverflowButton but adds no frame, and
    // the item keeps its place in items. Without details no role is read, so the flag stays off.
    button.system(bar, Rect(200, 0, 30, 24), std::nullopt, AXRole::button);
    std::optional<DrawnSnapshot> detailed = button.read(true);
    EXPECT_TRUE(detailed->hasOverflowButton);
    EXPECT_TRUE(detailed->overflowButtonFrames.empty());
    EXPECT_EQ(detailed->items.at(0).role, AXRole::button);
    EXPECT_FALSE(button.read(false)->hasOverflowButton);
}

TEST_F(DrawnItemsReaderFakeTest, IdentifiersInTheSubtree) {
    FakeAgent agent;
    FakeAccessibility& ax = *agent.ax;
    AXUIElement bar = agent.bar();
    // Wi-Fi: the identifier sits on a grandchild; the child carries another one.
    AXUIElement child = ax.element(kAgent);
    AXUIElement grandchild = ax.element(kAgent);
    // The child's "something.else" is not what the walk reports for this wrapper; it reports the
    // wifi identifier further down, so the walk does not simply take the first identifier it
    // meets.
    ax.set(child, AXAttribute::identifier, AXObject("something.else")).children(child, {grandchild});
    ax.set(grandchild, AXAttribute::identifier, AXObject(kWifi)).actions(grandchild, {AXAction::press});
    agent.wrapper(bar, Rect(100, 0, 30, 24), {child});
    // A live activity: only the walk knows its prefix.
    agent.system(bar, Rect(200, 0, 80, 24), "live-activity-pill-timer");
    // An app's element that carries a system identifier is still an app's item.
    AXUIElement appElement = ax.element(kApp);
    ax.set(appElement, AXAttribute::identifier, AXObject(kClock));
    agent.wrapper(bar, Rect(300, 0, 30, 24), {appElement});
    agent.system(bar, Rect(1300, 0, 30, 24), kClock);

    // Wrappers come back left to right, and the app's wrapper has no identifier even though its
    // element carries the clock's.
    std::optional<IdentifiedRead> read = agent.identified();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isComplete);
    EXPECT_EQ(read->wrappers, (std::vector<IdentifiedWrapper>{
                                  {kAgent, Rect(100, 0, 30, 24), kWifi, false},
                                  {kAgent, Rect(200, 0, 80, 24), "live-activity-pill-timer", false},
                                  {kApp, Rect(300, 0, 30, 24), std::nullopt, false},
                                  {kAgent, Rect(1300, 0, 30, 24), kClock, false}}));

    std::optional<DrawnSnapshot> snapshot = agent.read(true);
    ASSERT_EQ(snapshot->items.size(), 4u);
    EXPECT_EQ(snapshot->items[0].systemIdentifier, kWifi);         // among the owner element's children
    EXPECT_EQ(snapshot->items[1].systemIdentifier, std::nullopt);  // a pill is not a system identifier
    EXPECT_EQ(snapshot->items[2].systemIdentifier, std::nullopt);
    EXPECT_EQ(snapshot->items[3].systemIdentifier, kClock);

    // The identifier is pressed on the grandchild that carries it.
    auto target = DrawnItemsReader::pressWrapper(agent.ax, kWifi, kAgent, kTimeout, std::nullopt);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->element.raw(), grandchild);
}

TEST_F(DrawnItemsReaderFakeTest, WalkFailures) {
    // An identifier read that times out before any identifier is found.
    {
        FakeAgent agent;
        AXUIElement bar = agent.bar();
        agent.wrapper(bar, Rect(100, 0, 30, 24), {agent.slow()});
        std::optional<IdentifiedRead> read = agent.identified();
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->isComplete);
        EXPECT_TRUE(read->hasEveryFrame);
        // firstFailure keeps the error of the first read that failed for a reason other than
        // "nothing there".
        EXPECT_EQ(read->firstFailure, AXError::cannotComplete);
        EXPECT_EQ(read->wrappers.at(0).identifierUnread, true);
        EXPECT_EQ(read->wrappers.at(0).identifier, std::nullopt);
    }
    // A failed grandchildren read does not count once an identifier is found.
    {
        FakeAgent agent;
        AXUIElement bar = agent.bar();
        AXUIElement found = agent.ax->element(kAgent);
        agent.ax->set(found, AXAttribute::identifier, AXObject(kClock));
        // Listed after found: once found yields the clock identifier, this element's timed-out
        // identifier and failed children no longer count.
        AXUIElement failing = agent.slow();
        agent.ax->fail(failing, AXAttribute::children, AXError::cannotComplete);
        agent.wrapper(bar, Rect(100, 0, 30, 24), {found, failing});
        std::optional<IdentifiedRead> read = agent.identified();
        EXPECT_EQ(read->wrappers.at(0).identifier, kClock);
        EXPECT_FALSE(read->wrappers.at(0).identifierUnread);
        EXPECT_TRUE(read->isComplete);
    }
    // Children that fail: the wrapper is kept, unread, with itself as its tree; frames that fail: left out.
    {
        FakeAgent agent;
        AXUIElement bar = agent.bar();
        // Three app wrappers. The children failure keeps its wrapper; the position failure and the
        // non-size value drop theirs, which is why hasEveryFrame is false.
        AXUIElement noChildren = agent.app(bar, Rect(100, 0, 30, 24));
        agent.ax->fail(noChildren, AXAttribute::children, AXError::cannotComplete);
        agent.ax->fail(agent.app(bar, Rect(200, 0, 30, 24)), AXAttribute::position, AXError::failure);
        agent.ax->set(agent.app(bar, Rect(300, 0, 30, 24)), AXAttribute::size, AXObject("wide"));
        std::optional<DrawnItemsReader::Walk> walk =
            DrawnItemsReader::walkWrappers(agent.ax, kAgent, kTimeout);
        ASSERT_TRUE(walk);
        ASSERT_EQ(walk->wrappers.size(), 1u);
        EXPECT_EQ(walk->wrappers[0].wrapper,
                  (IdentifiedWrapper{kAgent, Rect(100, 0, 30, 24), std::nullopt, true}));
        EXPECT_EQ(walk->wrappers[0].tree.size(), 1u);
        EXPECT_FALSE(walk->isComplete);
        EXPECT_FALSE(walk->hasEveryFrame);
        // The x=100 wrapper is walked first, so its cannotComplete becomes firstFailure ahead of
        // the later position failure.
        EXPECT_EQ(walk->firstFailure, AXError::cannotComplete);
    }
    // A bar whose children fail.
    {
        FakeAgent agent;
        // The bar's own children error is reported as firstFailure, and the lost wrappers clear
        // hasEveryFrame.
        agent.ax->fail(agent.bar(), AXAttribute::children, AXError::illegalArgument);
        std::optional<IdentifiedRead> read = agent.identified();
        EXPECT_FALSE(read->hasEveryFrame);
        EXPECT_EQ(read->firstFailure, AXError::illegalArgument);
    }
    // An agent pid that no longer runs: an empty read with the failure.
    {
        FakeAgent agent;
        // Every read on the agent's application element fails, as for a pid that has exited. The
        // read still returns an empty result carrying the failure.
        agent.ax->failAll(agent.ax->app(kAgent), AXError::invalidUIElement);
        std::optional<IdentifiedRead> read = agent.identified();
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->wrappers.empty());
        EXPECT_FALSE(read->isComplete || read->hasEveryFrame);
        EXPECT_EQ(read->firstFailure, AXError::invalidUIElement);
        EXPECT_FALSE(DrawnItemsReader::pressWrapper(agent.ax, kClock, kAgent, kTimeout, std::nullopt));
    }
    // No bar window: empty, failure "success".
    {
        FakeAgent agent;
        agent.ax->set(agent.ax->app(kAgent), AXAttribute::windows, AXObject(AXArray{}));
        // With no windows nothing failed, so firstFailure stays success even though nothing was
        // found.
        EXPECT_EQ(agent.identified()->firstFailure, AXError::success);
    }
}

// Two wifi wrappers sit at x=100 and x=1500, and a clock whose only element offers showMenu, not
// press.
TEST_F(DrawnItemsReaderFakeTest, PressWrapper) {
    FakeAgent agent;
    AXUIElement bar = agent.bar();
    AXUIElement first = agent.system(bar, Rect(100, 0, 30, 24), kWifi);
    AXUIElement second = agent.system(bar, Rect(1500, 0, 30, 24), kWifi);
    // A wrapper whose elements offer no press.
    AXUIElement mute = agent.ax->element(kAgent);
    agent.ax->set(mute, AXAttribute::identifier, AXObject(kClock)).actions(mute, {AXAction::showMenu});
    agent.wrapper(bar, Rect(1300, 0, 30, 24), {mute});

    // Reduces a press target to its raw element so results compare directly against the built
    // elements.
    auto pressed = [&](const std::string& id, std::optional<Rect> near) -> std::optional<AXUIElement> {
        auto target = DrawnItemsReader::pressWrapper(agent.ax, id, kAgent, kTimeout, near);
        if (!target) {
            return std::nullopt;
        }
        return target->element.raw();
    };
    // Reads back a wrapper's first child, the element that system() created to carry the
    // identifier.
    auto elementOf = [&](AXUIElement wrapper) {
        return *agent.ax->copyAttributeValue(wrapper, AXAttribute::children)
                    .value->asArray()
                    ->at(0)
                    .asElement();
    };
    // The rectangle from 1490 to 1540 overlaps only the second wifi, so that one is pressed. With
    // no rectangle the first is pressed, and a rectangle at x=700, touching neither, still yields
    // the first.
    EXPECT_EQ(pressed(kWifi, Rect(1490, 0, 50, 24)), elementOf(second));
    EXPECT_EQ(pressed(kWifi, std::nullopt), elementOf(first));
    EXPECT_EQ(pressed(kWifi, Rect(700, 0, 50, 24)), elementOf(first));
    // The clock exists but nothing in its tree offers press, so it gives nothing, just like the
    // absent battery identifier.
    EXPECT_EQ(pressed(kClock, std::nullopt), std::nullopt);
    EXPECT_EQ(pressed("com.apple.menuextra.battery", std::nullopt), std::nullopt);

    // The wrapper itself may be pressable: the element carrying the identifier is preferred, and without a
    // pressable one the first pressable element of the tree is taken.
    agent.ax->actions(first, {AXAction::press});
    // The wrapper is now pressable too, yet the identifier-carrying child still wins. Once that
    // child loses its press action, the wrapper, as the first pressable element of the tree, is
    // taken.
    EXPECT_EQ(pressed(kWifi, std::nullopt), elementOf(first));
    agent.ax->actions(elementOf(first), {});
    EXPECT_EQ(pressed(kWifi, std::nullopt), first);
}

// Frames 0 to 30 and 27 to 57 overlap by 3, which counts; 28 to 58 overlaps by exactly 2, which
// does not. Only indices into frames are reported, never into others. Touching vertically (0 to 24
// against 24 to 48) is no overlap, a null frame is skipped, and Rect(30, 0, -30, 24) is read as 0
// to 30, overlapping 20 to 50.
TEST(DrawnItemsReaderTest, OverlappingIndices) {
    using DrawnItemsReader::overlappingIndices;
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::vector<Rect> others;
        std::set<std::size_t> expected;
    } cases[] = {
        {"first two overlap by 3",
         {Rect(0, 0, 30, 24), Rect(27, 0, 30, 24), Rect(100, 0, 30, 24)},
         {},
         {0, 1}},
        {"by exactly 2", {Rect(0, 0, 30, 24), Rect(28, 0, 30, 24), Rect(100, 0, 30, 24)}, {}, {}},
        {"against the others", {Rect(0, 0, 30, 24), Rect(100, 0, 30, 24)}, {Rect(110, 0, 5, 24)}, {1}},
        {"no vertical overlap", {Rect(0, 0, 30, 24), Rect(0, 24, 30, 24)}, {}, {}},
        {"a null frame mixes with nothing", {Rect::null(), Rect(0, 0, 30, 24)}, {Rect(0, 0, 30, 24)}, {1}},
        {"negative width is standardised", {Rect(30, 0, -30, 24)}, {Rect(20, 0, 30, 24)}, {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlappingIndices(c.frames, c.others), c.expected) << c.name;
    }
}

TEST(DrawnItemsReaderTest, JsonForms) {
    DrawnItem system{408, "com.apple.MenuBarAgent", Rect(1300, 0, 30, 24), true, kClock, "AXMenuBarItem"};
    DrawnItem app{612, std::nullopt, Rect(100.5, 0, 22, 24), false, std::nullopt, std::nullopt};
    // Optional fields that are empty are left out of the JSON entirely rather than written as
    // null.
    EXPECT_EQ(app.toJson(), parseJson(R"({"pid":612,"frame":[[100.5,0],[22,24]],"isSystem":false})"));
    DrawnSnapshot snapshot{{app, system}, true, {Rect(50, 0, 30, 24)}, {Rect(0, 0, 1440, 24)}, 1234, true};
    // A full snapshot must survive an encode and decode round trip unchanged.
    EXPECT_EQ(DrawnSnapshot::fromJson(snapshot.toJson()), snapshot);

    struct Case {
        const char* json;
        bool decodes;
    } items[] = {
        {R"({"pid":1,"frame":[[0,0],[1,1]],"isSystem":true,"role":null,"extra":3})", true},
        {R"({"pid":1,"frame":[[0,0],[1,1]]})", false},
        {R"({"pid":1,"frame":[[0,0],[1]],"isSystem":true})", false},
        {R"({"pid":1.5,"frame":[[0,0],[1,1]],"isSystem":true})", false},
        {R"({"pid":4294967296,"frame":[[0,0],[1,1]],"isSystem":true})", false},
        {R"({"pid":1,"frame":[[0,0],[1,1]],"isSystem":true,"bundleID":7})", false},
    };
    for (const Case& c : items) {
        EXPECT_EQ(DrawnItem::fromJson(*parseJson(c.json)).has_value(), c.decodes) << c.json;
    }
    Json missing = snapshot.toJson();
    // readMicroseconds is required; a snapshot without it does not decode.
    missing.erase("readMicroseconds");
    EXPECT_FALSE(DrawnSnapshot::fromJson(missing));
}

}  // namespace drawn_items_reader_test
}  // namespace
}  // namespace ombrix
