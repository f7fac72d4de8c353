// The opener over a simulated Mac, with its Accessibility messages and window list reads counted so
// that a test can tell whether a wait read again.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "opening/item_opener.h"
#include "opening/opener_strategies.h"
#include "sim/sim_call_counter.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// The pid of the app whose item a test opens.
inline constexpr pid_t kApp = 501;

class ItemOpenerTest : public WorldTest {
protected:
    // Builds the world and an opener over it. Items whose owner is in `systemOwners` are system items.
    void make(const WorldBuilder& builder) {
        world = build(builder);
        counter = SimCallCounter::make();
        platform = counter->wrap(world->platform());
        program = std::make_shared<ProgramContext>();
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        displays = [geometry] {
            std::vector<MenuPlacement::Display> displays;
            for (const ScreenInfo& screen : geometry->screens()) {
                const Rect frame = geometry->toAX(screen.frame);
                const double bar = geometry->menuBarHeight(screen);
                displays.push_back({frame, Rect(frame.minX(), frame.minY(), frame.width(), bar)});
            }
            return displays;
        };
        opener = openerOver(environment());
    }

    // An opener over `env` whose strategies' kit the test keeps, to reach its reads and presses.
    std::shared_ptr<ItemOpener> openerOver(ItemOpener::Environment env) {
        ItemOpener::RequestServices requests;
        requests.strategies = [this](const StrategyKit& handed) {
            kit = handed;
            return std::make_shared<OpenerStrategies>(handed);
        };
        return std::make_shared<ItemOpener>(std::move(env), ItemOpener::HoldServices{}, std::move(requests));
    }
    // The opener's reads and presses, as it hands them to its strategies.
    std::shared_ptr<OpenerReads> reads() const { return kit->reads.lock(); }
    std::shared_ptr<OpenerPresses> presses() const { return kit->presses.lock(); }

    // What the opener reads and posts through, over the world's counted platform.
    ItemOpener::Environment environment() {
        ItemOpener::Environment env(OSVersionFlags(world->version()));
        env.readingFrom(platform);
        env.program = program;
        env.currentDisplays = displays;
        env.systemItemID = [this](const MenuBarItem& item) -> std::optional<std::string> {
            if (item.owner.bundleID && systemOwners.contains(*item.owner.bundleID)) {
                return "system:" + item.axIdentifier.value_or("unnamed");
            }
            return std::nullopt;
        };
        return env;
    }

    // The item of the app with `pid` at `index` among its items, as a reading gives it.
    MenuBarItem item(pid_t pid, int64_t index, std::optional<std::string> bundleID = {}) const {
        MenuBarItem item;
        item.pid = pid;
        item.index = index;
        item.owner.bundleID = std::move(bundleID);
        if (std::optional<SimStatusItemView> v = view(pid, index)) {
            item.axIdentifier = v->identifier;
        }
        return item;
    }
    // The app's items in the order its Accessibility children list them.
    std::optional<SimStatusItemView> view(pid_t pid, int64_t index = 0) const {
        std::vector<SimStatusItemView> views;
        for (const SimStatusItemView& v : world->screen().items) {
            if (v.ownerPID == pid) {
                views.push_back(v);
            }
        }
        std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        if (index < 0 || static_cast<size_t>(index) >= views.size()) {
            return std::nullopt;
        }
        return views[static_cast<size_t>(index)];
    }

    // Every Accessibility message the opener sent, to any process.
    uint64_t messages() const {
        uint64_t total = 0;
        for (const auto& [pid, count] : counter->messagesByPID()) {
            total += count;
        }
        return total;
    }

    // Runs `task` as a detached task and keeps its value once it finishes.
    template <typename T>
    struct Running {
        std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
        std::shared_ptr<std::optional<Instant>> finishedAt = std::make_shared<std::optional<Instant>>();
        TaskHandle handle;
        bool finished() const { return value->has_value(); }
        const T& operator*() const { return **value; }
    };
    template <typename T>
    static Task<void> keep(Task<T> task, std::shared_ptr<std::optional<T>> value,
                           std::shared_ptr<std::optional<Instant>> finishedAt) {
        T result = co_await std::move(task);
        *finishedAt = Runtime::current().clock().now();
        value->emplace(std::move(result));
    }
    template <typename T>
    Running<T> run(Task<T> task) {
        Running<T> running;
        running.handle = spawn(keep(std::move(task), running.value, running.finishedAt));
        return running;
    }
    // Runs the task to its end on the virtual clock and gives its value.
    template <typename T>
    T await(Task<T> task, Duration limit = std::chrono::seconds(10)) {
        Running<T> running = run(std::move(task));
        runUntilIdle();
        const Instant end = now() + limit;
        while (!running.finished() && now() < end) {
            advance(milliseconds(1));
        }
        EXPECT_TRUE(running.finished());
        return running.finished() ? *running : T{};
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<SimCallCounter> counter;
    Platform platform;
    std::shared_ptr<ProgramContext> program;
    std::set<std::string> systemOwners;
    // Every screen with its menu bar strip, as the opener's geometry gives them.
    std::function<std::vector<MenuPlacement::Display>()> displays;
    std::shared_ptr<ItemOpener> opener;
    std::optional<StrategyKit> kit;
};

}  // namespace ombrix::testing
