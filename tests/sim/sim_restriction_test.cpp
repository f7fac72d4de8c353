/*
 * Exercises the simulated menu-bar restriction framework: whether it loads by OS version, and how
 * assertions, whose configurations allow bundle identifiers, decide which status items are drawn.
 * The fixture rebuilds a world with two apps, Weather and Notes, each owning one item, and keeps
 * the framework handle. assertion and activate unwrap the variants the framework returns, and
 * activate appends every completion to the caller's vector. Timing is driven by advance against
 * the delays in the world's restriction switches. Further tests cover framework exceptions, nil
 * initializers, process activities and the policy store file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_restriction_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
namespace Core = MenuBarClientCore;

class SimRestrictionTest : public testing::RuntimeTest {
protected:
    // Replaces any earlier world, so a test or loop case may call it again for a fresh one;
    // framework is reset to the new world's handle each time.
    void build(int major = 27) {
        world = WorldBuilder()
                    .version(major, 0)
                    .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder()))
                    .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder()))
                    .build(runtime().home());
        framework = world->platform().restrictionFramework;
    }
    // std::get throws if the framework returned the other alternative, so a test relying on this
    // fails at once rather than carrying on with nothing.
    std::shared_ptr<RestrictionAssertion> assertion() {
        return std::get<std::shared_ptr<RestrictionAssertion>>(framework->makeAssertion());
    }
    // Builds a configuration with code 2 and the given allowed bundle identifiers, then activates
    // it. The result holds any exception activation raised. Completions arrive later through the
    // pointer, so the vector must outlive the waits that deliver them.
    std::optional<FrameworkException> activate(const std::shared_ptr<RestrictionAssertion>& a,
                                               std::vector<std::string> allowed,
                                               std::vector<std::optional<FrameworkError>>* completions) {
        auto config =
            std::get<std::shared_ptr<RestrictionConfiguration>>(framework->makeConfiguration({2}, allowed));
        return a->activate(config, [completions](auto e) { completions->push_back(e); });
    }
    // Answers for the first item whose owner matches; an app with no item counts as off screen.
    bool onScreen(const std::string& name) {
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.ownerName == name) {
                return item.isOnScreen;
            }
        }
        return false;
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<RestrictionFramework> framework;
};

TEST_F(SimRestrictionTest, TheFrameworkExistsFromMacOS27) {
    build(26);
    // Before major 27 the framework path does not load and its assertion class is absent.
    EXPECT_FALSE(framework->load(Core::kPath).loaded);
    EXPECT_FALSE(framework->hasClass(Core::kAssertionClass));
    build(27);
    EXPECT_TRUE(framework->load(Core::kPath).loaded);
    EXPECT_FALSE(framework->load("/System/Library/PrivateFrameworks/Other.framework/Other").loaded);
    // The activate method reports a fixed type encoding, while an unknown selector gives nullopt.
    EXPECT_EQ(framework->instanceMethodTypeEncoding(Core::kAssertionClass, Core::kActivate),
              "v32@0:8@16@?24");
    EXPECT_EQ(framework->instanceMethodTypeEncoding(Core::kAssertionClass, "dealloc2"), std::nullopt);
}

TEST_F(SimRestrictionTest, ACompletionComesOnceLaterAndTheNewestLiveAssertionGoverns) {
    build();
    std::vector<std::optional<FrameworkError>> completions;
    auto older = assertion();
    ASSERT_EQ(activate(older, {"com.example.weather"}, &completions), std::nullopt);
    runUntilIdle();
    // Completion is deferred: draining the queue alone delivers nothing, and Notes stays drawn
    // until the completion delay passes.
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(onScreen("Notes"));
    advance(world->restrictionSwitches().completionDelay);
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_TRUE(onScreen("Weather"));
    EXPECT_FALSE(onScreen("Notes"));

    // A second live assertion overrides the first while both stay listed as live.
    auto newer = assertion();
    ASSERT_EQ(activate(newer, {"com.example.notes"}, &completions), std::nullopt);
    advance(std::chrono::seconds(1));
    EXPECT_EQ(completions.size(), 2u);
    EXPECT_FALSE(onScreen("Weather"));
    EXPECT_TRUE(onScreen("Notes"));
    EXPECT_EQ(world->liveAssertions().size(), 2u);

    // Ending the newer one hands the bar back to the older after the agent redraws, which draws the
    // app it allows again a moment later.
    EXPECT_EQ(newer->invalidate(), std::nullopt);
    EXPECT_FALSE(onScreen("Weather"));
    // Checks each step separately: Weather is still hidden after the redraw alone.
    advance(world->restrictionSwitches().redrawDelay);
    EXPECT_FALSE(onScreen("Weather"));
    advance(world->restrictionSwitches().allowedDrawDelay);
    EXPECT_TRUE(onScreen("Weather"));
    EXPECT_FALSE(onScreen("Notes"));
    // With no assertion left, Notes returns after just the redraw delay, and the live list is
    // empty.
    older->invalidate();
    advance(world->restrictionSwitches().redrawDelay);
    EXPECT_TRUE(onScreen("Notes"));
    EXPECT_TRUE(world->liveAssertions().empty());
}

TEST_F(SimRestrictionTest, AnAppAllowedAfterBeingHeldBackIsDrawnOnItsOwnTerms) {
    struct Case {
        const char* name;
        std::optional<std::optional<Duration>> ownDelay;  // none: the default; an inner none: never
        std::optional<Duration> drawnAfter;               // none: never drawn
    };
    const Case cases[] = {
        {"the default delay", std::nullopt, SimRestrictionSwitches{}.allowedDrawDelay},
        {"a late drawer", std::optional<Duration>(milliseconds(1500)), milliseconds(1500)},
        {"never drawn", std::optional<Duration>(std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        // Only a case with its own delay edits the switches; an inner nullopt stored for Notes
        // means it is never drawn.
        if (c.ownDelay) {
            SimRestrictionSwitches switches = world->restrictionSwitches();
            switches.drawDelays["com.example.notes"] = *c.ownDelay;
            world->setRestrictionSwitches(switches);
        }
        // Never drawn holds even while nothing restricts the bar.
        EXPECT_EQ(onScreen("Notes"), c.drawnAfter.has_value());
        std::vector<std::optional<FrameworkError>> completions;
        auto held = assertion();
        // Restricting to Weather first takes Notes off the bar, so the second assertion allows it
        // back rather than leaving it untouched.
        activate(held, {"com.example.weather"}, &completions);
        advance(seconds(1));
        ASSERT_FALSE(onScreen("Notes"));
        auto allowing = assertion();
        activate(allowing, {"com.example.weather", "com.example.notes"}, &completions);
        // Notes' draw delay counts from this completion onward.
        advance(world->restrictionSwitches().completionDelay);
        // Weather stays drawn throughout: the newer restriction allows it too.
        EXPECT_TRUE(onScreen("Weather"));
        if (!c.drawnAfter) {
            advance(seconds(5));
            EXPECT_FALSE(onScreen("Notes"));
            continue;
        }
        // Checks one millisecond either side of the delay; for the late drawer, Notes is hidden at
        // 1499 ms and drawn at 1500 ms.
        advance(*c.drawnAfter - milliseconds(1));
        EXPECT_FALSE(onScreen("Notes"));
        advance(milliseconds(1));
        EXPECT_TRUE(onScreen("Notes"));
        if (!c.ownDelay) {
            // A program that lets an icon show waits half a second for it to be drawn, from its request.
            EXPECT_LT(world->restrictionSwitches().completionDelay + *c.drawnAfter, milliseconds(500));
        }
    }
}

TEST_F(SimRestrictionTest, AClickOpensOnlyADrawnIconsMenu) {
    build();
    std::vector<std::optional<FrameworkError>> completions;
    auto allowWeather = assertion();
    ASSERT_EQ(activate(allowWeather, {"com.example.weather"}, &completions), std::nullopt);
    advance(world->restrictionSwitches().completionDelay);
    // frameOf returns the first matching item's frame; openMenus counts every menu window on the
    // screen whatever its owner.
    auto frameOf = [&](const std::string& name) {
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.ownerName == name) {
                return item.frame;
            }
        }
        return Rect::null();
    };
    auto openMenus = [&] {
        size_t menus = 0;
        for (const SimWindowView& window : world->screen().windows) {
            menus += window.kind == SimWindowKind::menu ? 1 : 0;
        }
        return menus;
    };
    // A withheld icon keeps a frame, but nothing is drawn there to click.
    world->click(frameOf("Notes").center());
    runUntilIdle();
    EXPECT_EQ(openMenus(), 0u);
    world->click(frameOf("Weather").center());
    runUntilIdle();
    EXPECT_EQ(openMenus(), 1u);
}

// Weather lies right of Notes; held back, it leaves the bar and Notes closes up into its room, where a
// click opens Notes' menu and the agent lists no overflow button; ended, the restriction gives the room
// back.
TEST_F(SimRestrictionTest, AWithheldIconLeavesTheBarAndTheDrawnOnesCloseUp) {
    build();
    const auto itemOf = [&](const std::string& name) {
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.ownerName == name) {
                return item;
            }
        }
        return SimStatusItemView{};
    };
    // Reads the role of each child of the agent's first window through accessibility, so the count
    // reflects what the agent lists rather than what the screen draws.
    const auto agentWrappers = [&] {
        std::shared_ptr<Accessibility> ax = world->platform().accessibility;
        AXCopyResult windows = ax->copyAttributeValue(
            ax->createApplication(*world->pidOf("com.apple.MenuBarAgent")), AXAttribute::windows);
        AXCopyResult wrappers =
            ax->copyAttributeValue(*windows.value->asArray()->at(0).asElement(), AXAttribute::children);
        std::vector<AXObject> roles;
        const AXArray list = wrappers.value->asArray().value_or(AXArray{});
        for (const AXObject& wrapper : list) {
            roles.push_back(*ax->copyAttributeValue(*wrapper.asElement(), AXAttribute::role).value);
        }
        return roles;
    };
    const Rect weather = itemOf("Weather").frame;
    const Rect notes = itemOf("Notes").frame;
    // Weather's right edge marks the room Notes is expected to close up into once Weather is
    // withheld.
    ASSERT_LT(notes.maxX(), weather.maxX());

    std::vector<std::optional<FrameworkError>> completions;
    auto allowNotes = assertion();
    ASSERT_EQ(activate(allowNotes, {"com.example.notes"}, &completions), std::nullopt);
    // Waits a second past completion so the close-up has happened before frames are read.
    advance(world->restrictionSwitches().completionDelay + seconds(1));
    EXPECT_FALSE(itemOf("Weather").isOnScreen);
    EXPECT_TRUE(itemOf("Notes").isOnScreen);
    EXPECT_EQ(itemOf("Notes").frame.maxX(), weather.maxX());
    // Notes, Control Center and the clock: no overflow button, nothing is left out for want of room.
    EXPECT_EQ(agentWrappers().size(), 3u);
    for (const AXObject& role : agentWrappers()) {
        EXPECT_NE(role, AXObject(AXRole::button));
    }
    world->click(itemOf("Notes").frame.center());
    runUntilIdle();
    size_t notesMenus = 0;
    for (const SimWindowView& window : world->screen().windows) {
        // Counts only menus owned by Notes' pid, so a menu from another app cannot satisfy the
        // check.
        notesMenus += window.kind == SimWindowKind::menu && window.ownerPID == *world->pidOf("Notes") ? 1 : 0;
    }
    EXPECT_EQ(notesMenus, 1u);

    allowNotes->invalidate();
    // Five seconds covers the redraw; both items then return to their original frames.
    advance(seconds(5));
    EXPECT_TRUE(itemOf("Weather").isOnScreen);
    EXPECT_EQ(itemOf("Weather").frame, weather);
    EXPECT_EQ(itemOf("Notes").frame, notes);
}

TEST_F(SimRestrictionTest, CompletionSwitches) {
    struct Case {
        const char* name;
        SimRestrictionSwitches switches;
        Duration wait;
        std::size_t completions;
        bool live;
    };
    // Each case starts from default switches and changes one thing: a completion error, a late
    // completion or none at all.
    SimRestrictionSwitches error, late, never;
    error.completionError = "not entitled";
    late.completion = SimRestrictionSwitches::Completion::late;
    never.completion = SimRestrictionSwitches::Completion::never;
    // The late completion lands between three and four seconds; an assertion is live only after a
    // successful completion, so the error case and the undelivered ones leave none.
    const Case cases[] = {
        {"error", error, std::chrono::seconds(1), 1, false},
        {"late, not yet", late, std::chrono::seconds(3), 0, false},
        {"late", late, std::chrono::seconds(4), 1, true},
        {"never", never, std::chrono::seconds(60), 0, false},
    };
    for (const Case& c : cases) {
        build();
        world->setRestrictionSwitches(c.switches);
        std::vector<std::optional<FrameworkError>> completions;
        ASSERT_EQ(activate(assertion(), {}, &completions), std::nullopt) << c.name;
        advance(c.wait);
        EXPECT_EQ(completions.size(), c.completions) << c.name;
        EXPECT_EQ(world->liveAssertions().size(), c.live ? 1u : 0u) << c.name;
        // The error text is checked only when a completion actually came in.
        if (c.switches.completionError && !completions.empty()) {
            EXPECT_EQ(completions[0]->localizedDescription, "not entitled");
        }
        advance(std::chrono::seconds(5));  // nothing of this world is left to fire in the next
    }
}

TEST_F(SimRestrictionTest, ExceptionsAndNilInitializers) {
    build();
    SimRestrictionSwitches s;
    // These switches make invalidate throw the given exception and the configuration initializer
    // return nil; makeConfiguration then holds a null pointer rather than an exception.
    s.exceptions[Core::kInvalidate] = {"NSGenericException", "no"};
    s.nilConfiguration = true;
    world->setRestrictionSwitches(s);
    auto config = framework->makeConfiguration({}, {});
    EXPECT_EQ(std::get<std::shared_ptr<RestrictionConfiguration>>(config), nullptr);
    // makeAssertion is unaffected, and invalidate hands back the exception as a value instead of
    // throwing.
    auto made = framework->makeAssertion();
    EXPECT_EQ(std::get<std::shared_ptr<RestrictionAssertion>>(made)->invalidate(),
              (FrameworkException{"NSGenericException", "no"}));
}

TEST_F(SimRestrictionTest, PillsAndTheItemsMacOSHidesShowOnlyWhileNothingRestricts) {
    world = WorldBuilder()
                .version(27, 2)
                .systemItem(ItemBuilder().identifier("live-activity-pill-timer"))
                .systemItem(ItemBuilder().identifier("com.apple.menuextra.focusmode"))
                .systemItem(ItemBuilder().identifier("com.apple.menuextra.wifi"))
                .build(runtime().home());
    framework = world->platform().restrictionFramework;
    auto shown = [this](const std::string& identifier) {
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.identifier == identifier) {
                return item.isOnScreen;
            }
        }
        return false;
    };
    // These two identifiers are the items expected to vanish under any restriction, however much
    // it allows.
    const char* const restricted[] = {"live-activity-pill-timer", "com.apple.menuextra.focusmode"};
    for (const char* identifier : restricted) {
        EXPECT_TRUE(shown(identifier)) << identifier;
    }
    // Wi-Fi (code 6) is allowed; the pill and Focus go however much is allowed.
    auto restriction = assertion();
    auto config = std::get<std::shared_ptr<RestrictionConfiguration>>(framework->makeConfiguration({6}, {}));
    // An empty completion handler is enough because the test waits by time, not by callback.
    ASSERT_EQ(restriction->activate(config, [](auto) {}), std::nullopt);
    advance(world->restrictionSwitches().completionDelay);
    for (const char* identifier : restricted) {
        EXPECT_FALSE(shown(identifier)) << identifier;
    }
    EXPECT_TRUE(shown("com.apple.menuextra.wifi"));

    restriction->invalidate();
    // Five seconds covers the redraw after the only assertion ends.
    advance(std::chrono::seconds(5));
    for (const char* identifier : restricted) {
        EXPECT_TRUE(shown(identifier)) << identifier;
    }
}

TEST_F(SimRestrictionTest, ProcessActivities) {
    build();
    auto activities = world->platform().processActivities;
    ProcessActivityToken a = activities->beginActivity(0xEFFFFF, "hiding");
    ProcessActivityToken b = activities->beginActivity(1, "other");
    EXPECT_NE(a, b);
    // Ending a token twice is tolerated; only b stays open, listed with its id, the value it began
    // with and its reason.
    activities->endActivity(a);
    activities->endActivity(a);
    EXPECT_EQ(world->openActivities(), (std::vector<SimActivityView>{{b.id, 1, "other"}}));
}

TEST_F(SimRestrictionTest, ThePolicyStoreIsSeenByAnExistenceTest) {
    build();
    auto files = world->platform().fileSystem;
    const std::string store = world->assessmentPolicyStorePath().string();
    // The store exists only while the world's switch says so, and fileExists sees each change at
    // once; the app bundle exists, while an unrelated system path does not.
    EXPECT_FALSE(files->fileExists(store));
    world->setAssessmentPolicyStore(true);
    EXPECT_TRUE(files->fileExists(store));
    world->setAssessmentPolicyStore(false);
    EXPECT_FALSE(files->fileExists(store));
    EXPECT_TRUE(files->fileExists("/Applications/Weather.app"));
    EXPECT_FALSE(files->fileExists("/etc/passwd"));
}

}  // namespace sim_restriction_test
}  // namespace
}  // namespace ombrix
