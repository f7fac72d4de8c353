/*
 * Tests the simulated accessibility API against a world built for each test: reads cost each app's
 * configured latency on virtual time and fail with cannotComplete once the timeout in force runs
 * out, element trees mirror the items an app shows, and an ended process leaves its elements
 * invalid. SimAccessibilityTest::build must run before app, elementOf or children, because they
 * all use the world_ and ax_ it sets. It also fixes the system-wide timeout at 0.25 s, which every
 * timing case below assumes. The 27 cases read the MenuBarAgent's bar windows and their wrappers,
 * and SimAXObserverTest checks that notifications arrive only when the main loop runs.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/printers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {

namespace {
namespace sim_accessibility_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Holds one world per test; the helpers below read world_ and ax_, so each test calls build first.
class SimAccessibilityTest : public testing::RuntimeTest {
protected:
    void build(const WorldBuilder& builder) {
        world_ = builder.build(runtime().home());
        // Every read in these tests goes through this one Accessibility object that the world's
        // platform hands out.
        ax_ = world_->platform().accessibility;
        // The process-wide default the launch sequence sets.
        ax_->setMessagingTimeout(ax_->createSystemWide(), 0.25f);
    }

    // The name must belong to an app the world is running now, because the pid is dereferenced
    // without a check.
    AXUIElement app(const std::string& name) { return ax_->createApplication(*world_->pidOf(name)); }

    // Yields an empty AXUIElement when the value is missing or is not an element, after recording
    // a failure if the read erred; later reads on that empty element get illegalArgument, as
    // ElementsAndErrors shows.
    AXUIElement elementOf(AXUIElement e, const char* attribute) {
        AXCopyResult r = ax_->copyAttributeValue(e, attribute);
        EXPECT_EQ(r.error, AXError::success) << attribute;
        return r.value && r.value->asElement() ? *r.value->asElement() : AXUIElement{};
    }

    // Unwraps each entry of the children array as an element; a value that is not an array gives
    // an empty list.
    std::vector<AXUIElement> children(AXUIElement e) {
        std::vector<AXUIElement> out;
        AXCopyResult r = ax_->copyAttributeValue(e, AXAttribute::children);
        EXPECT_EQ(r.error, AXError::success);
        for (const AXObject& o : r.value->asArray().value_or(AXArray{})) {
            out.push_back(*o.asElement());
        }
        return out;
    }

    std::shared_ptr<SimWorld> world_;
    std::shared_ptr<Accessibility> ax_;
};

// The elapsed time equals the app's latency while it stays within the timeout, and the timeout
// otherwise. For example, "too slow" has 0.3 s latency against the 0.25 s default, so it fails
// after 0.25 s, while "slow, own timeout" raises the limit to 0.5 s and the same 0.3 s read
// succeeds. "at the timeout" shows that a latency equal to the limit still passes.
TEST_F(SimAccessibilityTest, ReadsCostTheirLatencyAndGiveUpAtTheTimeoutOnVirtualTime) {
    struct Case {
        const char* name;
        AppBuilder app;
        float elementTimeout;  // 0: the system-wide default of 0.25 s
        AXError error;
        double elapsed;
    } cases[] = {
        {"fast", AppBuilder("com.example.fast", "fast"), 0, AXError::success, 0},
        {"slow", AppBuilder("com.example.slow", "slow").latency(seconds(0.1)), 0, AXError::success, 0.1},
        {"at the timeout", AppBuilder("com.example.edge", "edge").latency(seconds(0.25)), 0, AXError::success,
         0.25},
        {"too slow", AppBuilder("com.example.slower", "slower").latency(seconds(0.3)), 0,
         AXError::cannotComplete, 0.25},
        {"hung", AppBuilder("com.example.hung", "hung").hung(), 0, AXError::cannotComplete, 0.25},
        {"hung, own timeout", AppBuilder("com.example.hung2", "hung2").hung(), 0.5f, AXError::cannotComplete,
         0.5},
        {"slow, own timeout", AppBuilder("com.example.slow2", "slow2").latency(seconds(0.3)), 0.5f,
         AXError::success, 0.3},
    };
    WorldBuilder builder;
    // Every case's app goes into one world, so all the reads below share a clock and run in order.
    for (auto& c : cases) {
        builder.app(c.app.item(ItemBuilder()));
    }
    build(builder);
    for (const Case& c : cases) {
        AXUIElement e = app(c.app.spec().name);
        if (c.elementTimeout > 0) {
            ASSERT_EQ(ax_->setMessagingTimeout(e, c.elementTimeout), AXError::success);
        }
        // Time moves only through the simulated reads, so the difference is exactly what the read
        // cost.
        Instant start = now();
        AXCopyResult r = ax_->copyAttributeValue(e, AXAttribute::extrasMenuBar);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(now() - start, seconds(c.elapsed)) << c.name;
        // A value comes back exactly when the read succeeded; failed reads carry no partial value.
        EXPECT_EQ(r.value.has_value(), c.error == AXError::success) << c.name;
    }
}

// Each of the three kinds of message waits out the full 0.25 s default, giving 0.75 s in total: a
// hung app's earlier failure does not shorten the next call.
TEST_F(SimAccessibilityTest, AHungAppCostsTheTimeoutOnEveryMessage) {
    build(WorldBuilder().app(AppBuilder("com.example.hung", "Hung").hung().item(ItemBuilder())));
    AXUIElement e = app("Hung");
    Instant start = now();
    EXPECT_EQ(ax_->copyAttributeValue(e, AXAttribute::role).error, AXError::cannotComplete);
    EXPECT_EQ(ax_->copyActionNames(e).error, AXError::cannotComplete);
    EXPECT_EQ(ax_->copyMultipleAttributeValues(e, {"AXRole", "AXTitle"}).error, AXError::cannotComplete);
    EXPECT_EQ(now() - start, seconds(0.75));
}

TEST_F(SimAccessibilityTest, AnAppsAnswerTimeChangesAtRunTime) {
    build(WorldBuilder().app(AppBuilder("com.example.busy", "Busy").item(ItemBuilder())));
    pid_t busy = *world_->pidOf("Busy");
    AXUIElement e = app("Busy");
    // The defaults give an app that answers at once and has an extras menu bar; each step
    // overrides only what it changes.
    auto answering = [](Duration latency, bool hung = false, bool hasExtrasMenuBar = true) {
        SimAccessibilitySpec spec;
        spec.latency = latency;
        spec.hung = hung;
        spec.hasExtrasMenuBar = hasExtrasMenuBar;
        return spec;
    };
    struct Step {
        const char* name;
        SimAccessibilitySpec accessibility;
        AXError error;
        Duration elapsed;
    };
    // The steps run in order on one element, so each shows the new spec taking effect on the next
    // read: the hung step costs 0.25 s, the recovered step costs nothing again, and a missing bar
    // gives noValue without delay.
    const Step steps[] = {
        {"slow", answering(milliseconds(40)), AXError::success, milliseconds(40)},
        {"hung", answering(Duration{0}, true), AXError::cannotComplete, seconds(0.25f)},
        {"recovered", answering(Duration{0}), AXError::success, Duration{0}},
        {"no extras menu bar", answering(Duration{0}, false, false), AXError::noValue, Duration{0}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(world_->setAccessibility(busy, step.accessibility)) << step.name;
        Instant start = now();
        EXPECT_EQ(ax_->copyAttributeValue(e, AXAttribute::extrasMenuBar).error, step.error) << step.name;
        EXPECT_EQ(now() - start, step.elapsed) << step.name;
    }
    world_->quit("Busy");
    // Once the process has quit, setAccessibility reports false for its pid.
    EXPECT_FALSE(world_->setAccessibility(busy, {}));
}

TEST_F(SimAccessibilityTest, AnElementsOwnTimeoutGovernsOnlyCallsOnIt) {
    // The role read takes 0.15 s, which lies between the app element's own 0.1 s timeout and the
    // 0.25 s system-wide default, so the outcome shows which timeout applied.
    build(WorldBuilder().app(AppBuilder("com.example.slow", "Slow")
                                 .attributeLatency(AXAttribute::role, seconds(0.15))
                                 .item(ItemBuilder())));
    AXUIElement application = app("Slow");
    // The bar is read before the app's timeout is set; only role is slowed, so this read is
    // unaffected either way.
    AXUIElement bar = elementOf(application, AXAttribute::extrasMenuBar);
    ax_->setMessagingTimeout(application, 0.1f);
    EXPECT_EQ(ax_->copyAttributeValue(application, AXAttribute::role).error, AXError::cannotComplete);
    // The bar has no timeout of its own: the system-wide 0.25 s lets the read through.
    EXPECT_EQ(ax_->copyAttributeValue(bar, AXAttribute::role).error, AXError::success);
    // A timeout of 0 removes the element's own.
    ax_->setMessagingTimeout(application, 0);
    EXPECT_EQ(ax_->copyAttributeValue(application, AXAttribute::role).error, AXError::success);
}

// Items sharing group "g" collapse into one group element, so four items give three top-level
// children. An item built with actions({}) lists no actions, while an item left at the defaults
// offers AXPress and AXShowMenu.
TEST_F(SimAccessibilityTest, ExtrasMenuBarTreeWithAGroup) {
    build(WorldBuilder().version(15, 4).app(
        AppBuilder("com.example.tree", "Tree")
            .item(ItemBuilder().identifier("first").title("One").description("first item"))
            .item(ItemBuilder().group("g").help("grouped"))
            .item(ItemBuilder().group("g").actions({}))
            .item(ItemBuilder().identifier("last"))));
    AXUIElement bar = elementOf(app("Tree"), AXAttribute::extrasMenuBar);
    std::vector<AXUIElement> top = children(bar);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(ax_->copyAttributeValue(top[1], AXAttribute::role).value, AXObject(AXRole::group));
    std::vector<AXUIElement> grouped = children(top[1]);
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(ax_->copyAttributeValue(grouped[0], AXAttribute::role).value, AXObject(AXRole::menuBarItem));
    EXPECT_EQ(ax_->copyAttributeValue(grouped[0], AXAttribute::help).value, AXObject("grouped"));
    EXPECT_EQ(ax_->copyActionNames(grouped[1]).value, AXObject(AXArray{}));
    EXPECT_EQ(ax_->copyActionNames(top[0]).value,
              AXObject(AXArray{AXObject("AXPress"), AXObject("AXShowMenu")}));

    // Item frames are their status windows' frames.
    SimScreenState s = world_->screen();
    pid_t pid = *world_->pidOf("Tree");
    Rect window;
    // Finds the first item's status window by owner pid and identifier, so its frame can be
    // compared with the accessibility position and size.
    for (const auto& v : s.items) {
        if (v.ownerPID == pid && v.identifier == "first") {
            window = v.frame;
        }
    }
    // The values come back in request order, seven for seven, including AXHelp, which the first
    // item never set, and AXBogus, which no element supports.
    AXCopyResult many = ax_->copyMultipleAttributeValues(
        top[0], {"AXIdentifier", "AXTitle", "AXDescription", "AXHelp", "AXPosition", "AXSize", "AXBogus"});
    ASSERT_EQ(many.error, AXError::success);
    AXArray values = *many.value->asArray();
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0], AXObject("first"));
    EXPECT_EQ(values[1], AXObject("One"));
    EXPECT_EQ(values[2], AXObject("first item"));
    // Failed attributes come back as values carrying their error; the read goes on.
    EXPECT_EQ(values[3].asValue()->error(), AXError::noValue);
    EXPECT_EQ(values[4].asValue()->point(), window.origin);
    EXPECT_EQ(values[5].asValue()->size(), window.size);
    EXPECT_EQ(values[6].asValue()->error(), AXError::attributeUnsupported);
    // Points and errors are told apart by the AXValue type, not only by which accessor returns a
    // value.
    EXPECT_EQ(values[4].asValue()->type(), AXValue::Type::cgPoint);
    EXPECT_EQ(values[6].asValue()->type(), AXValue::Type::axError);
}

TEST_F(SimAccessibilityTest, ElementsAndErrors) {
    // Plain is a regular app with a File menu and no items, which is why it has no extras menu bar
    // below.
    build(WorldBuilder()
              .app(AppBuilder("com.example.plain", "Plain").regular({"File"}))
              .app(AppBuilder("com.example.items", "Items").item(ItemBuilder())));
    // References to one element are equal however they were made.
    EXPECT_EQ(app("Items"), app("Items"));
    EXPECT_EQ(ax_->pid(app("Items")), world_->pidOf("Items"));
    // Most apps have no extras menu bar.
    EXPECT_EQ(ax_->copyAttributeValue(app("Plain"), AXAttribute::extrasMenuBar).error, AXError::noValue);
    EXPECT_EQ(ax_->copyAttributeValue(app("Plain"), "AXNothing").error, AXError::attributeUnsupported);
    EXPECT_EQ(ax_->copyAttributeValue(AXUIElement{}, AXAttribute::role).error, AXError::illegalArgument);

    AXUIElement application = app("Items");
    AXUIElement item = children(elementOf(application, AXAttribute::extrasMenuBar)).at(0);
    // Quitting invalidates both the application element and the item element reached through it.
    world_->quit("Items");
    EXPECT_EQ(ax_->copyAttributeValue(application, AXAttribute::role).error, AXError::invalidUIElement);
    EXPECT_EQ(ax_->copyAttributeValue(item, AXAttribute::role).error, AXError::invalidUIElement);

    // With trust withdrawn, every read fails with apiDisabled, whatever the element.
    world_->setAccessibilityTrusted(false);
    EXPECT_EQ(ax_->copyAttributeValue(app("Plain"), AXAttribute::role).error, AXError::apiDisabled);
    EXPECT_FALSE(ax_->isProcessTrusted());
    // Asked twice with the prompt option, yet the count below stays at 1.
    EXPECT_FALSE(ax_->isProcessTrustedWithOptions(true));
    EXPECT_FALSE(ax_->isProcessTrustedWithOptions(true));
    // The prompt shows only the first time.
    EXPECT_EQ(world_->accessibilityPromptCount(), 1);
}

TEST_F(SimAccessibilityTest, APidReusedByANewProcessIsANewElement) {
    // Pinning the pid lets the new process below reuse exactly the number the old one held.
    build(WorldBuilder().app(AppBuilder("com.example.old", "Old").pid(4242).item(ItemBuilder())));
    AXUIElement old = app("Old");
    world_->quit("Old");
    std::optional<pid_t> pid =
        world_->launch(AppBuilder("com.example.new", "New").pid(4242).item(ItemBuilder()).spec());
    ASSERT_EQ(pid, 4242);
    AXUIElement fresh = ax_->createApplication(4242);
    // The same pid does not make the same element: the old reference stays tied to the ended
    // process and reads invalidUIElement.
    EXPECT_NE(old, fresh);
    EXPECT_EQ(ax_->copyAttributeValue(old, AXAttribute::title).error, AXError::invalidUIElement);
    EXPECT_EQ(ax_->copyAttributeValue(fresh, AXAttribute::title).value, AXObject("New"));
}

TEST_F(SimAccessibilityTest, ElementsOfEndedProcessesAreForgottenWithoutChangingAnyAnswer) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.stays", "Stays").item(ItemBuilder()))
              .app(AppBuilder("com.example.comes", "Comes").pid(5151).item(ItemBuilder())));
    const AXUIElement stays = app("Stays");
    const AXUIElement first = app("Comes");
    // An app that quits and starts again many times over, each process read element by element, as a
    // long run does: the elements handed out pass the point where the ended ones are swept.
    for (int i = 0; i < 700; ++i) {
        AXUIElement comes = app("Comes");
        // Setting a timeout and reading the bar and its children gives each process elements of
        // its own before it quits.
        ax_->setMessagingTimeout(comes, 0.5f);
        children(elementOf(comes, AXAttribute::extrasMenuBar));
        world_->quit("Comes");
        ASSERT_TRUE(world_->launch(AppBuilder("com.example.comes", "Comes").item(ItemBuilder()).spec()));
    }
    EXPECT_EQ(app("Stays"), stays) << "a living process keeps its elements";
    EXPECT_EQ(ax_->copyAttributeValue(stays, AXAttribute::role).error, AXError::success);
    EXPECT_EQ(ax_->copyAttributeValue(first, AXAttribute::role).error, AXError::invalidUIElement);
    // Even after its process is gone, the element still reports the pid it was created for.
    EXPECT_EQ(ax_->pid(first), 5151) << "an element still names the process it came from";
    EXPECT_EQ(ax_->copyAttributeValue(app("Comes"), AXAttribute::title).value, AXObject("Comes"));
}

TEST_F(SimAccessibilityTest, TheMenuBarAgentOn27WrapsEveryDrawnIcon) {
    build(WorldBuilder().version(27, 0).display(1440, 900).app(
        AppBuilder("com.example.a", "A").item(ItemBuilder().identifier("a"))));
    // On 27 the wrappers belong to the agent process, which app() finds by this name.
    AXUIElement agent = app("com.apple.MenuBarAgent");
    AXCopyResult windows = ax_->copyAttributeValue(agent, AXAttribute::windows);
    ASSERT_EQ(windows.error, AXError::success);
    // A single display gives the agent a single bar window.
    ASSERT_EQ(windows.value->asArray()->size(), 1u);
    AXUIElement bar = *windows.value->asArray()->at(0).asElement();
    std::vector<AXUIElement> wrappers = children(bar);
    // The app's icon, Control Center and the clock, left to right.
    ASSERT_EQ(wrappers.size(), 3u);
    std::vector<AXUIElement> inner = children(wrappers[0]);
    ASSERT_EQ(inner.size(), 1u);
    // The inner element belongs to the app that draws the icon, while the clock's inner element
    // belongs to the agent itself.
    EXPECT_EQ(ax_->pid(inner[0]), world_->pidOf("A"));
    EXPECT_EQ(ax_->copyAttributeValue(inner[0], AXAttribute::identifier).value, AXObject("a"));
    std::vector<AXUIElement> clock = children(wrappers[2]);
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(ax_->pid(clock[0]), world_->pidOf("com.apple.MenuBarAgent"));
    EXPECT_EQ(ax_->copyAttributeValue(clock[0], AXAttribute::identifier).value,
              AXObject("com.apple.menuextra.clock"));
    // Wrapper frames equal the icons' frames.
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[0], AXAttribute::position).value,
              ax_->copyAttributeValue(inner[0], AXAttribute::position).value);
}

TEST_F(SimAccessibilityTest, OneWrapperOfThe27AgentFailsWhileItsNeighboursAnswer) {
    // items(1) names its item Item-0, which findItem looks up below.
    build(WorldBuilder().version(27, 0).display(1440, 900).app(AppBuilder("com.example.a", "A").items(1)));
    AXCopyResult windows = ax_->copyAttributeValue(app("com.apple.MenuBarAgent"), AXAttribute::windows);
    std::vector<AXUIElement> wrappers = children(*windows.value->asArray()->at(0).asElement());
    ASSERT_EQ(wrappers.size(), 3u);
    SimItemID item = *world_->findItem(*world_->pidOf("A"), "Item-0");
    // A fault is set per item and per attribute, so only the first wrapper's position and children
    // fail; its size and the neighbouring wrappers still answer.
    world_->setWrapperFault(item, AXAttribute::position, AXError::cannotComplete);
    world_->setWrapperFault(item, AXAttribute::children, AXError::failure);
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[0], AXAttribute::position).error, AXError::cannotComplete);
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[0], AXAttribute::children).error, AXError::failure);
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[0], AXAttribute::size).error, AXError::success);
    AXCopyResult both =
        ax_->copyMultipleAttributeValues(wrappers[0], {AXAttribute::size, AXAttribute::position});
    // In a combined read, the failed attribute appears as an error value at its own index
    // (position is second), while the call as a whole still succeeds.
    EXPECT_EQ(both.value->asArray()->at(1), AXObject(AXValue{AXError::cannotComplete}));
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[1], AXAttribute::position).error, AXError::success);
    EXPECT_EQ(children(wrappers[1]).size(), 1u);

    // Clearing with nullopt lifts only the position fault; the children fault stays until it is
    // cleared on its own.
    world_->setWrapperFault(item, AXAttribute::position, std::nullopt);
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[0], AXAttribute::position).error, AXError::success);
    EXPECT_EQ(ax_->copyAttributeValue(wrappers[0], AXAttribute::children).error, AXError::failure);
}

TEST_F(SimAccessibilityTest, The27AgentLeavesAnIconWithoutRoomOutForItsOverflowButtonOrSquashesIt) {
    build(WorldBuilder().version(27, 0).display(1440, 900).app(AppBuilder("com.example.a", "A").items(1)));
    const SimItemID item = *world_->findItem(*world_->pidOf("A"), "Item-0");
    const auto bar = [&] {
        AXCopyResult windows = ax_->copyAttributeValue(app("com.apple.MenuBarAgent"), AXAttribute::windows);
        return children(*windows.value->asArray()->at(0).asElement());
    };
    const auto role = [&](AXUIElement wrapper) {
        return ax_->copyAttributeValue(wrapper, AXAttribute::role).value;
    };
    ASSERT_EQ(bar().size(), 3u);
    // The drawn size and position are taken before any change, as the reference for the squashed
    // case.
    Size drawn = *ax_->copyAttributeValue(bar()[0], AXAttribute::size).value->asValue()->size();
    const Point at = *ax_->copyAttributeValue(bar()[0], AXAttribute::position).value->asValue()->point();

    // In the overflow, the icon's wrapper is replaced by a button with no children, and the bar
    // keeps three entries.
    world_->setItemInOverflow(item, true);
    std::vector<AXUIElement> full = bar();
    // The overflow button first, then Control Center and the clock.
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(role(full[0]), AXObject(AXRole::button));
    EXPECT_TRUE(children(full[0]).empty());
    world_->setItemInOverflow(item, false);
    ASSERT_EQ(bar().size(), 3u);
    EXPECT_NE(role(bar()[0]), AXObject(AXRole::button));

    // Narrowing keeps the right edge: x becomes at.x + drawn.width − 4, so a 22-wide icon at x
    // 1000 would move to 1018.
    world_->setWrapperWidth(item, 4);
    EXPECT_EQ(ax_->copyAttributeValue(bar()[0], AXAttribute::size).value->asValue()->size()->width, 4);
    // Squashed from the left: its right edge stays.
    EXPECT_EQ(ax_->copyAttributeValue(bar()[0], AXAttribute::position).value->asValue()->point()->x,
              at.x + drawn.width - 4);
}

TEST_F(SimAccessibilityTest, OnEveryOtherBarThe27AgentRepeatsOnlyTheSystemItems) {
    build(WorldBuilder()
              .version(27, 0)
              .display(1440, 900)
              .display(1920, 1080, 1, std::nullopt, Point{1440, 0})
              .systemItem(ItemBuilder().identifier("com.apple.menuextra.wifi"))
              .app(AppBuilder("com.example.a", "A").items(1)));
    AXCopyResult windows = ax_->copyAttributeValue(app("com.apple.MenuBarAgent"), AXAttribute::windows);
    ASSERT_EQ(windows.value->asArray()->size(), 2u);
    AXUIElement second = *windows.value->asArray()->at(1).asElement();
    EXPECT_EQ(ax_->copyAttributeValue(second, AXAttribute::position).value,
              AXObject(AXValue{Point{1440, 0}}));
    std::vector<std::string> identifiers;
    // Each wrapper on the second bar holds one inner element; A's item is not among them, and
    // every wrapper lies on the second display (x ≥ 1440).
    for (AXUIElement wrapper : children(second)) {
        AXUIElement inner = children(wrapper).at(0);
        identifiers.push_back(*ax_->copyAttributeValue(inner, AXAttribute::identifier).value->asString());
        Point p = *ax_->copyAttributeValue(wrapper, AXAttribute::position).value->asValue()->point();
        EXPECT_GE(p.x, 1440);
    }
    EXPECT_EQ(identifiers,
              (std::vector<std::string>{"com.apple.menuextra.wifi", "com.apple.menuextra.controlcenter",
                                        "com.apple.menuextra.clock"}));
}

TEST_F(SimAccessibilityTest, PressingAnItemOpensItsMenu) {
    build(WorldBuilder().app(AppBuilder("com.example.m", "M").item(ItemBuilder().menu({"One", "Two"}))));
    AXUIElement item = children(elementOf(app("M"), AXAttribute::extrasMenuBar)).at(0);
    // Pressing opens the item's menu as an on-screen window in front, on layer 101 and owned by
    // the app.
    EXPECT_EQ(ax_->performAction(item, AXAction::press), AXError::success);
    auto windows = *world_->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().layer, 101);
    EXPECT_EQ(windows.front().ownerPID, world_->pidOf("M"));
    EXPECT_EQ(ax_->performAction(item, "AXZoom"), AXError::actionUnsupported);
}

// WorldTest supplies build and runUntilIdle, with which this test drives the main loop itself.
class SimAXObserverTest : public testing::WorldTest {};

TEST_F(SimAXObserverTest, AccessibilityObserversHearCreatedAndMovedOnTheMainLoop) {
    auto world = build(WorldBuilder().version(15, 4).app(AppBuilder("com.example.a", "A").items(2)));
    Platform platform = world->platform();
    pid_t a = *world->pidOf("A");
    std::vector<std::string> heard;
    auto made = platform.accessibility->createObserver(
        a, [&](AXUIElement, const std::string& notification) { heard.push_back(notification); });
    // createObserver returns either an observer or an error; this world gives an observer.
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<AXObserver>>(made));
    auto observer = std::get<std::shared_ptr<AXObserver>>(std::move(made));
    AXUIElement app = platform.accessibility->createApplication(a);
    for (const char* n : {AXNotification::created, AXNotification::moved, AXNotification::destroyed}) {
        EXPECT_EQ(observer->addNotification(app, n), AXError::success);
    }
    // A second registration for the same element and notification is refused, not counted twice.
    EXPECT_EQ(observer->addNotification(app, AXNotification::moved), AXError::notificationAlreadyRegistered);

    // Item-1 hides and comes back: destroyed, then created; Item-0 widens: Item-1 moves left.
    SimItemID second = *world->findItem(a, "Item-1");
    world->setItemVisible(second, false);
    world->setItemVisible(second, true);
    // These changes queue notifications; none is heard until the main loop runs below.
    world->setItemLength(*world->findItem(a, "Item-0"), 50);
    EXPECT_TRUE(heard.empty()) << "delivered inline";
    runUntilIdle();
    // Item-0 keeps its right edge, so both items move.
    EXPECT_EQ(heard, (std::vector<std::string>{"AXUIElementDestroyed", "AXCreated", "AXMoved", "AXMoved"}));

    // Removed registrations and dropped observers hear nothing more.
    EXPECT_EQ(observer->removeNotification(app, AXNotification::moved), AXError::success);
    // Removing a registration twice gives notificationNotRegistered the second time.
    EXPECT_EQ(observer->removeNotification(app, AXNotification::moved), AXError::notificationNotRegistered);
    heard.clear();
    world->setItemLength(*world->findItem(a, "Item-0"), 10);
    runUntilIdle();
    EXPECT_TRUE(heard.empty());
    world->setItemVisible(second, false);
    // After the observer is dropped, even the destroyed notification already queued from hiding
    // the item goes unheard.
    observer.reset();
    runUntilIdle();
    EXPECT_TRUE(heard.empty());
}

}  // namespace sim_accessibility_test
}  // namespace
}  // namespace ombrix
