// The opener's hidden presses over a simulated macOS 27 whose restriction service really hides the app
// "com.example.a" (pid 501): its icon keeps its frame but is not drawn until a lease allows it, and
// then only after the agent's drawing delay.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "catalog/system_item_ledger_store.h"
#include "hiding/menu_bar_restriction_service.h"
#include "item_opener_holds_fixture.h"

namespace ombrix::testing {

class HiddenPressTest : public HoldsTest {
public:
    // Hiding holds the app back through the restriction service; its item's menu stays open 30 s.
    void makeHidden() {
        makeMechanism = [](const Platform& platform) {
            return std::make_shared<MenuBarRestrictionService>(
                MenuBarRestrictionService::environment(platform));
        };
        makeHolds(27, 1000, std::chrono::seconds(30));
        // The first pass waits a while for the program's own icon, which this world does not draw.
        advance(std::chrono::seconds(3));
        ASSERT_EQ(controller->state().kind, State::Kind::active);
        ASSERT_FALSE(drawn());
        log.clear();
    }

    std::unique_ptr<ItemOpener> buildOpener(ItemOpener::Environment env,
                                            ItemOpener::RequestServices) override {
        env.running = running;
        // The items tests name as macOS system items by their Accessibility identifier.
        env.systemItemID = [this](const MenuBarItem& item) -> std::optional<std::string> {
            return item.pid == kHeldApp ? heldSystemID : unitOf(item);
        };
        ledger = std::make_shared<SystemItemLedgerStore>(world->platform().standardDefaults);
        ItemOpener::RequestServices services;
        services.hiding = controller;
        services.catalog = catalog;
        services.preferences = preferences;
        services.permissions = world->platform().permissions;
        services.firstSeenDrawn = [this](const MenuBarItemKey&) { return firstSeen; };
        services.isDrawnStateUnsettled = [this](const MenuBarItem&) { return unsettled; };
        services.ledger = ledger;
        services.preferencesDomains = world->platform().preferencesDomains;
        keepOwnStrategies(services);
        return std::make_unique<ItemOpener>(std::move(env), ItemOpener::HoldServices{hint},
                                            std::move(services));
    }

    // Runs the task to its end on the virtual clock, a millisecond at a time, and gives its value.
    template <typename T>
    T await(Task<T> task, Duration limit = std::chrono::seconds(10)) {
        auto value = std::make_shared<std::optional<T>>();
        TaskHandle running = spawn(std::move(task), [value](T result) { value->emplace(std::move(result)); });
        runUntilIdle();
        const Instant end = now() + limit;
        while (!value->has_value() && now() < end) {
            advance(milliseconds(1));
        }
        EXPECT_TRUE(value->has_value());
        return value->has_value() ? std::move(**value) : T{};
    }

    // An open of the app's icon as the run starts it on macOS 27.
    OpenAttempt attempt(ItemOpener::Action action = ItemOpener::Action::primary) {
        OpenAttempt a;
        a.item = appItem();
        a.item.id = MenuBarItemKey{"com.example.a", "idx:0"};
        a.action = action;
        a.label = "com.example.a";
        a.revealsEverything = false;
        return a;
    }
    // The plan of a system item's open, asked as an ordinary (not quiet) request.
    std::optional<UnitPlan> planFor(const MenuBarItem& item) { return own->systemItems().plan(item, false); }
    // Whether the agent draws the app's icon now.
    bool drawn() const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == kHeldApp) {
                return view.isOnScreen;
            }
        }
        return false;
    }
    SimItemID heldItemID() const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == kHeldApp) {
                return view.id;
            }
        }
        return 0;
    }
    void drawsAfter(std::optional<Duration> delay) {
        SimRestrictionSwitches switches = world->restrictionSwitches();
        switches.drawDelays["com.example.a"] = delay;
        world->setRestrictionSwitches(switches);
    }
    // The lines of the opener's own, without the leases' start and end lines.
    Strings ownLines() const {
        Strings lines;
        for (const std::string& line : holdLines()) {
            if (line.find("revealing") == std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::optional<std::string> unitOf(const MenuBarItem& item) {
        const std::string prefix = "com.apple.menuextra.";
        if (item.axIdentifier && item.axIdentifier->starts_with(prefix)) {
            const std::string name = item.axIdentifier->substr(prefix.size());
            return "system:" + (name == "focusmode" ? std::string("focus") : name);
        }
        return std::nullopt;
    }

    std::shared_ptr<SystemItemLedgerStore> ledger;
    // What the held app's icon counts as (none: an app's own icon).
    std::optional<std::string> heldSystemID;
    std::optional<Instant> firstSeen;
    bool unsettled = false;
};

}  // namespace ombrix::testing
