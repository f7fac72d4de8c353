// The controller on the virtual clock, over a simulated Mac with scripted bar readings and a mechanism
// double that releases from threads of its own: the fixture every controller test shares.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "mechanism_double.h"
#include "runtime/handler_list.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "sim/sim_login_session.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {

using testing::AppBuilder;
using testing::catalogItem;
using testing::MechanismDouble;
using testing::reading;
using testing::WorldBuilder;
using PauseReason = HidingController::PauseReason;
using State = HidingController::State;
using RunningApp = RunningAppsMonitor::RunningApp;
using Strings = std::vector<std::string>;

constexpr size_t kTimeWidth = 12;  // "HH:mm:ss.SSS"

// Public, so that the tables of cases can arrange the fixture.
class HidingControllerTest : public testing::CatalogTest {
public:
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }

    void make(OSVersion version = {26, 4}, const WorldBuilder& builder = WorldBuilder().display(1000, 800)) {
        build(builder, version);
        // A table of cases makes a controller per case, each from a clean slate.
        trusted = true;
        capturing = false;
        location.reset();
        privacyClient.clear();
        log.clear();
        Platform platform = world->platform();
        session = std::dynamic_pointer_cast<SimLoginSession>(platform.loginSession);
        preferences = std::make_shared<Preferences>(platform.standardDefaults, *osVersion);
        mechanism = std::make_shared<MechanismDouble>();
        mechanism->iconsMove = osVersion->usesSeparatorMechanism();
        peekOutcomes.clear();
        peeked.clear();
        mechanism->peekWith = [this](std::string key, HidingTarget) {
            return fakePeek(this, std::move(key));
        };
        HidingController::Services services;
        services.mechanism = makeMechanism ? makeMechanism(platform) : mechanism;
        services.ownPID = world->ownPID();
        services.workspace = platform.workspace;
        services.loginSession = platform.loginSession;
        services.distributedNotifications = platform.distributedNotifications;
        services.fileSystem = platform.fileSystem;
        services.bundles = platform.bundles;
        services.isAccessibilityTrusted = [this] { return trusted; };
        services.observeAccessibility = [this](std::function<void(bool)> change) {
            return accessibilityChanges.add(std::move(change));
        };
        services.isCaptureActive = [this] { return capturing; };
        services.observeCapture = [this](std::function<void(bool)> change) {
            return captureChanges.add(std::move(change));
        };
        services.setPrivacyClient = [this](bool active) { privacyClient.push_back(active); };
        services.locationProblem = [this] { return location; };
        services.pictures = pictures;
        controller =
            HidingController::make(catalog, preferences, known, running, nullptr, *osVersion, services);
    }
    Date date() const { return Runtime::current().clock().date(); }
    void start(bool safe = false) {
        controller->start(safe);
        runUntilIdle();
    }

    // The reasons each reconcile pass received, oldest first.
    Strings passes() const {
        Strings found;
        const std::string prefix = "reconcile (";
        for (const std::string& line : log.lines()) {
            if (line.starts_with(prefix)) {
                found.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
            }
        }
        return found;
    }
    // The engine events without their times.
    Strings events() const {
        Strings texts;
        for (const std::string& line : controller->events()) {
            texts.push_back(line.substr(kTimeWidth + 2));
        }
        return texts;
    }
    bool noted(const std::string& text) const {
        const Strings all = events();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::optional<PauseReason> pausedFor() const {
        const State state = controller->state();
        if (state.kind != State::Kind::inactive) {
            return std::nullopt;
        }
        return state.reason;
    }
    // Whether a catalog change now makes the controller check its own icon again (it does after a check
    // that had no verdict); a check it makes runs to its end.
    bool checksAgainOnCatalogChange() {
        const size_t before = mechanism->checkedAt().size();
        controller->catalogChanged();
        runUntilIdle();
        return mechanism->checkedAt().size() > before;
    }
    void activate(std::set<std::string> hidden = {"com.example.a"}) {
        controller->setState(
            State::active(std::move(hidden), Date::fromTimeIntervalSince1970(1'700'000'000)));
    }

    // The divider's peek: answers from `peekOutcomes` (a landing by direct move when empty); while
    // `gatesPeek` is set it waits for `finishPeek`.
    static Task<PeekOutcome> fakePeek(HidingControllerTest* test, std::string key) {
        test->peeked.push_back(key);
        if (test->gatesPeek) {
            co_return co_await withContinuation<PeekOutcome>([test](Continuation<PeekOutcome> continuation) {
                test->pendingPeek.emplace(std::move(continuation));
            });
        }
        if (test->peekOutcomes.empty()) {
            co_return landed(PeekTier::direct);
        }
        PeekOutcome outcome = test->peekOutcomes.front();
        test->peekOutcomes.pop_front();
        co_return outcome;
    }
    static PeekOutcome landed(PeekTier tier) {
        return PeekOutcome::landedAt(PeekLanding{Rect(900, 0, 22, 24), 7, Instant{}, tier, std::nullopt});
    }
    void finishPeek(PeekOutcome outcome) {
        std::optional<Continuation<PeekOutcome>> pending = std::exchange(pendingPeek, std::nullopt);
        pending->resume(std::move(outcome));
    }

    // A world whose app `bundleID` runs with one icon, hidden by the person.
    void makeHiding(OSVersion version = {26, 4}, const std::string& bundleID = "com.example.a") {
        make(version, WorldBuilder().display(1000, 800).app(AppBuilder(bundleID, "A").agent().items(1)));
        preferences->setHidden(unicode::lowercased(bundleID), true);
    }

    std::deque<PeekOutcome> peekOutcomes;
    Strings peeked;
    bool gatesPeek = false;
    std::optional<Continuation<PeekOutcome>> pendingPeek;
    std::shared_ptr<SimLoginSession> session;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<MechanismDouble> mechanism;
    std::shared_ptr<HidingController> controller;
    bool trusted = true;
    bool capturing = false;
    std::optional<HidingController::LocationProblem> location;
    HandlerList<void(bool)> accessibilityChanges;
    HandlerList<void(bool)> captureChanges;
    std::vector<bool> privacyClient;
    // The mechanism the next controller made drives instead of the double, when set.
    std::function<std::shared_ptr<HidingMechanism>(const Platform&)> makeMechanism;
    // Pictures before hiding, handed to the next controller made; none by default.
    std::shared_ptr<PicturesBeforeHiding> pictures;
};

}  // namespace ombrix
