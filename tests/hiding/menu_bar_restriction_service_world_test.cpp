// The restriction service on a simulated macOS 27: what the menu bar agent draws while a restriction
// holds and after it ends, the own-icon check through real readings of the agent, and the framework's
// faults as the service reports them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include "fake_restriction_framework.h"
#include "hiding/menu_bar_restriction_service.h"
#include "menubar/drawn_items_reader.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace menu_bar_restriction_service_world_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// System item identifiers; drawn() reports system items by these, so the tests can count them
// beside bundle identifiers.
constexpr const char* kWifi = "com.apple.menuextra.wifi";
constexpr const char* kBattery = "com.apple.menuextra.battery";
constexpr const char* kFocus = "com.apple.menuextra.focusmode";

// Each test calls build() first, and apply, drawn and ownIcon all work on the world and service it
// creates; FrameworkFaultsAsOutcomes calls build again for every case to start from a fresh world.
class RestrictionWorldTest : public testing::RuntimeTest {
protected:
    void build(SimRestrictionSwitches switches = {}) {
        world = WorldBuilder()
                    .version(27, 0)
                    .display(1440, 900)
                    .systemItem(ItemBuilder().identifier(kWifi))
                    .systemItem(ItemBuilder().identifier(kBattery))
                    .systemItem(ItemBuilder().identifier(kFocus))
                    .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder()))
                    .app(AppBuilder("com.example.notes", "Notes").items(2))
                    .app(AppBuilder("com.example.tool", "Tool")
                             .path("/Users/person/Downloads/Tool.app")
                             .item(ItemBuilder()))
                    .build(runtime().home());
        // The switches are set before the service is made and before the world runs, so every case
        // starts under its own faults.
        world->setRestrictionSwitches(std::move(switches));
        chevron = world->platform().statusBar->statusItem(30);
        runUntilIdle();
        service = std::make_shared<MenuBarRestrictionService>(
            MenuBarRestrictionService::environment(world->platform()));
    }

    // Starts one apply and advances simulated time by wait, 60 ms by default; an apply still
    // pending then fails the test, and unchanged() is returned so the caller still has a value to
    // compare.
    ApplyOutcome apply(std::optional<Allowlist> allowlist, Duration wait = std::chrono::milliseconds(60)) {
        HidingTarget target;
        target.allowlist = std::move(allowlist);
        std::optional<ApplyOutcome> outcome;
        spawn(service->apply(target), [&](ApplyOutcome o) { outcome = o; });
        advance(wait);
        EXPECT_TRUE(outcome);
        return outcome.value_or(ApplyOutcome::unchanged());
    }

    // Who the agent draws: bundle identifiers of app icons and identifiers of system items.
    std::multiset<std::string> drawn() {
        // value() below assumes this read succeeded; each drawn item then adds one entry, so an
        // app with two icons counts twice.
        auto snapshot = DrawnItemsReader::read(world->platform().accessibility, *world->platform().workspace,
                                               true, DrawnItemsReader::kTimeout);
        std::multiset<std::string> who;
        for (const DrawnItem& item : snapshot.value().items) {
            // An item lacking its identifier counts as "?", so it is still counted and never
            // matches a real name.
            who.insert(item.isSystem ? item.systemIdentifier.value_or("?") : item.bundleID.value_or("?"));
        }
        return who;
    }

    // Runs the own-icon check to its end; only runUntilIdle is used, with no simulated time
    // advanced, and value() assumes it finished.
    OwnIconAnswer ownIcon() {
        std::optional<OwnIconAnswer> answer;
        spawn(service->ownIconProblem(), [&](OwnIconAnswer a) { answer = a; });
        runUntilIdle();
        return answer.value();
    }

    // The app's own identifier is in this list, which keeps its icon drawn;
    // TheOwnIconHiddenIsMissing erases it to get the opposite answer.
    const Allowlist allowWeather{
        {0, 2, 4, 8},
        {"com.apple.controlcenter", "com.example.tool", "com.example.weather", "com.velmorn.ombrix"}};
    std::shared_ptr<SimWorld> world;
    std::shared_ptr<StatusItem> chevron;
    std::shared_ptr<MenuBarRestrictionService> service;
    testing::LogCapture log{true};
};

// Notes has two icons, so the unrestricted set counts it twice, and the own icon is drawn before
// any restriction.
TEST_F(RestrictionWorldTest, TheAgentDrawsOnlyWhatTheRestrictionAllows) {
    build();
    const std::multiset<std::string> everything = drawn();
    EXPECT_EQ(everything.count("com.example.notes"), 2u);
    EXPECT_EQ(ownIcon(), OwnIconAnswer::drawn());

    EXPECT_EQ(apply(allowWeather).kind, ApplyOutcome::Kind::applied);
    const std::multiset<std::string> restricted = drawn();
    EXPECT_EQ(restricted.count("com.example.weather"), 1u);
    EXPECT_EQ(restricted.count("com.velmorn.ombrix"), 1u);
    EXPECT_EQ(restricted.count(kBattery), 1u);
    // Both of Notes' icons hide together; Tool runs from Downloads, so its allowance does not count;
    // Wi-Fi's code is not allowed; Focus shows only while nothing restricts.
    for (const char* gone : {"com.example.notes", "com.example.tool", kWifi, kFocus}) {
        EXPECT_EQ(restricted.count(gone), 0u) << gone;
    }
    // Accessibility still lists the hidden app's items.
    auto ax = world->platform().accessibility;
    const AXUIElement notes = ax->createApplication(*world->pidOf("Notes"));
    const auto bar = ax->copyAttributeValue(notes, AXAttribute::extrasMenuBar).value->asElement();
    ASSERT_TRUE(bar);
    EXPECT_EQ(ax->copyAttributeValue(*bar, AXAttribute::children).value->asArray()->size(), 2u);
    // One applied restriction holds exactly one system assertion and one open process activity.
    EXPECT_EQ(world->liveAssertions().size(), 1u);
    EXPECT_EQ(world->openActivities().size(), 1u);
    EXPECT_EQ(ownIcon(), OwnIconAnswer::drawn());

    // Release closes both at once, before any time passes, while the drawn set changes only after
    // redrawDelay.
    service->release(ReleaseReason::user);
    EXPECT_TRUE(world->liveAssertions().empty());
    EXPECT_TRUE(world->openActivities().empty());
    // The agent redraws a little later.
    EXPECT_EQ(drawn(), restricted);
    advance(world->restrictionSwitches().redrawDelay);
    EXPECT_EQ(drawn(), everything);
}

TEST_F(RestrictionWorldTest, TheOwnIconHiddenIsMissing) {
    build();
    Allowlist withoutOwn = allowWeather;
    // Without the own identifier the agent stops drawing the app's icon, which ownIcon reports as
    // missing even though apply succeeded.
    std::erase(withoutOwn.bundleIdentifiers, "com.velmorn.ombrix");
    EXPECT_EQ(apply(withoutOwn).kind, ApplyOutcome::Kind::applied);
    EXPECT_EQ(ownIcon(), OwnIconAnswer::missing());
}

TEST_F(RestrictionWorldTest, FrameworkFaultsAsOutcomes) {
    struct Case {
        const char* name;
        std::function<void(SimRestrictionSwitches&)> change;
        ApplyOutcome expected;
    };
    // Each case changes one switch on a fresh world, and every failure must leave no assertion, no
    // open activity and the service disengaged.
    const Case cases[] = {
        {"completion error", [](auto& s) { s.completionError = "not entitled"; },
         ApplyOutcome::failed(RestrictionError::rejected("not entitled"), false)},
        {"late", [](auto& s) { s.completion = SimRestrictionSwitches::Completion::late; },
         ApplyOutcome::failed(RestrictionError::timedOut(), false)},
        {"never", [](auto& s) { s.completion = SimRestrictionSwitches::Completion::never; },
         ApplyOutcome::failed(RestrictionError::timedOut(), false)},
        {"missing", [](auto& s) { s.frameworkMissing = true; },
         ApplyOutcome::failed(RestrictionError::unavailable("dlopen failed: image not found"), false)},
        {"exception",
         [](auto& s) {
             s.exceptions["init"] = {"NSGenericException", "no"};
         },
         ApplyOutcome::failed(RestrictionError::exception("NSGenericException: no"), false)},
    };
    for (const Case& c : cases) {
        SimRestrictionSwitches switches;
        c.change(switches);
        build(switches);
        // The 4 s wait is long enough for the late and never cases to end as timedOut within this
        // one advance.
        EXPECT_EQ(apply(allowWeather, std::chrono::seconds(4)), c.expected) << c.name;
        EXPECT_TRUE(world->liveAssertions().empty()) << c.name;
        EXPECT_TRUE(world->openActivities().empty()) << c.name;
        EXPECT_FALSE(service->isEngaged()) << c.name;
    }
    // The late case's completion still arrives after the timeout; it is only logged, and no
    // assertion stays live.
    EXPECT_TRUE(log.logged("activation completed after the timeout (error: none)"));
}

}  // namespace menu_bar_restriction_service_world_test
}  // namespace
}  // namespace ombrix
