// The opener's holds over a simulated Mac on the virtual clock: a hiding controller that grants real
// reveal leases, the menu session monitor, a strategy store and a hint double. Menus are windows of
// the app placed in and removed from the window list, so a test says when each opens and closes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "opening/item_opener.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_holds.h"
#include "opening/opener_strategies.h"
#include "opening/reveal_lease.h"
#include "sim/sim_call_counter.h"

namespace ombrix::testing {

inline constexpr pid_t kHeldApp = 501;
inline const Rect kMenuFrame{100, 24, 200, 150};

// Counts what the holds ask of the hint.
struct HintDouble final : RevealHintPresenter {
    void show(const std::string& text, Duration duration, const Rect& under) override {
        shown.push_back(text);
        lastDuration = duration;
        lastUnder = under;
    }
    void dismiss() override { ++dismissals; }
    std::vector<std::string> shown;
    Duration lastDuration{0};
    Rect lastUnder;
    int dismissals = 0;
};

class HoldsTest : public HidingControllerTest {
public:
    // The timelines' steps reach these from their tables.
    using CatalogTest::world;
    using RuntimeTest::now;

    // Hiding holds the app "com.example.a" (pid 501, one item) on a display `width` points wide.
    // With `menuClosesAfter`, the item's menu opens on a click and closes by itself after that long.
    void makeHolds(int major, double width = 1000, std::optional<Duration> menuClosesAfter = std::nullopt) {
        AppBuilder app = AppBuilder("com.example.a", "A").pid(kHeldApp).agent();
        if (menuClosesAfter) {
            app.item(ItemBuilder().menu({"Open"}).menuClosesAfter(*menuClosesAfter));
        } else {
            app.items(1);
        }
        WorldBuilder builder = WorldBuilder().version(major).display(width, 800).app(app);
        for (const ItemBuilder& item : systemItems) {
            builder.systemItem(item);
        }
        make({major, 2}, builder);
        preferences->setHidden("com.example.a", true);
        mechanism->holdsAnything = true;
        start();
        makeOpener(major);
    }

    // The opener over the world made, with what its requests use beside the holds.
    void makeOpener(int major, ItemOpener::RequestServices requests = {}) {
        counter = SimCallCounter::make();
        Platform platform = counter->wrap(world->platform());
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        MenuSessionMonitor::WindowServices windows(*osVersion);
        windows.windowList = platform.windowList;
        windows.workspace = platform.workspace;
        windows.codeSignatures = platform.codeSignatures;
        windows.geometry = geometry;
        windows.program = program;
        windows.ownPID = world->ownPID();
        sessions = std::make_shared<MenuSessionMonitor>(
            MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus}, windows);
        sessions->start();
        strategies = std::make_shared<OpenStrategyStore>(
            platform.standardDefaults, major >= 27 ? HidingSystem::menuBarAgent : HidingSystem::separator);
        hint = std::make_shared<HintDouble>();
        auto displays = [geometry] {
            std::vector<MenuPlacement::Display> all;
            for (const ScreenInfo& screen : geometry->screens()) {
                const Rect frame = geometry->toAX(screen.frame);
                all.push_back({frame, Rect(frame.minX(), frame.minY(), frame.width(),
                                           geometry->menuBarHeight(screen))});
            }
            return all;
        };
        ItemOpener::Environment env(*osVersion);
        env.readingFrom(platform);
        env.program = program;
        env.currentDisplays = displays;
        env.systemItemID = [](const MenuBarItem& item) -> std::optional<std::string> {
            if (item.owner.bundleID == "com.apple.controlcenter") {
                return "system:" + item.axIdentifier.value_or("unnamed");
            }
            return std::nullopt;
        };
        env.sessions = sessions;
        env.strategies = strategies;
        env.ownPID = world->ownPID();
        openerEnvironment = env;
        OpenerHolds::Services holdServices(*osVersion);
        holdServices.sessions = sessions;
        holdServices.strategies = strategies;
        holdServices.windows = platform.windows;
        holdServices.currentDisplays = displays;
        holdServices.systemItemID = env.systemItemID;
        holdServices.hint = hint;
        opener = buildOpener(std::move(env), std::move(requests));
        // Holds by themselves, over the reads, click and pictures the opener handed its strategies.
        holds = std::make_shared<OpenerHolds>(holdServices, kit->reads.lock(), kit->click.lock(),
                                              kit->pictures.lock());
        world->movePointer(kAway);
        log.clear();
    }

    // The opener over `env`, with the hint; a fixture that needs more of the opener gives it more.
    virtual std::unique_ptr<ItemOpener> buildOpener(ItemOpener::Environment env,
                                                    ItemOpener::RequestServices requests) {
        keepOwnStrategies(requests);
        return std::make_unique<ItemOpener>(std::move(env), ItemOpener::HoldServices{hint},
                                            std::move(requests));
    }
    // Keeps the kit the opener hands its strategies, and the strategies it makes of it in `own` unless
    // `requests` brings its own.
    void keepOwnStrategies(ItemOpener::RequestServices& requests) {
        std::function<std::shared_ptr<StrategyRunner>(const StrategyKit&)> make = requests.strategies;
        requests.strategies = [this, make](const StrategyKit& handed) -> std::shared_ptr<StrategyRunner> {
            kit = handed;
            if (make) {
                return make(handed);
            }
            own = std::make_shared<OpenerStrategies>(handed);
            return own;
        };
    }
    // The opener's reads and presses, as it hands them to its strategies.
    std::shared_ptr<OpenerReads> reads() const { return kit->reads.lock(); }
    std::shared_ptr<OpenerPresses> presses() const { return kit->presses.lock(); }
    MenuBarItem appItem() const {
        MenuBarItem item;
        item.pid = kHeldApp;
        item.owner.bundleID = "com.example.a";
        item.owner.name = "A";
        return item;
    }
    // Where the app's item is drawn now.
    std::optional<Rect> itemFrame() const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == kHeldApp) {
                return view.frame;
            }
        }
        return std::nullopt;
    }
    std::shared_ptr<RevealLease> lease(Duration duration = seconds(60), bool quiet = false) {
        auto made = std::make_shared<RevealLease>(controller, RevealLease::Reveal{.showsEverything = true},
                                                  "com.example.a", Logger(std::string(kLogSubsystem), "open"),
                                                  quiet, duration);
        log.clear();
        return made;
    }
    // A menu of `pid` opens now; its evidence.
    MenuSessionMonitor::Evidence openMenu(pid_t pid = kHeldApp, Rect frame = kMenuFrame) {
        const SimWindowNumber number = world->placeWindow(pid, 101, frame);
        menus.push_back(number);
        MenuSessionMonitor::Evidence evidence;
        evidence.windowIDs = {static_cast<uint32_t>(number)};
        evidence.ownerPIDs = {pid};
        evidence.openedAt = now();
        evidence.frame = frame;
        evidence.hasAppWindow = true;
        return evidence;
    }
    void closeMenu() {
        world->removePlacedWindow(menus.back());
        menus.pop_back();
    }
    // Runs `what` on the main loop after `delay`.
    TimerHandle at(Duration delay, std::function<void()> what) {
        timers.push_back(Runtime::current().mainLoop().schedule(delay, std::move(what)));
        return timers.back();
    }
    // Starts a task; `done` once it returned.
    std::shared_ptr<bool> begin(Task<void> task) {
        auto done = std::make_shared<bool>(false);
        handle = spawn(std::move(task), [done] { *done = true; });
        runUntilIdle();
        return done;
    }
    // The "open" lines other than the lease's end.
    Strings holdLines() const {
        Strings lines;
        for (const LogEntry& entry : log.entries("open")) {
            if (entry.message.starts_with("open ") &&
                entry.message.find("reveal ended") == std::string::npos) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // When the first lease ended (the hiding that follows may spend time inside the call).
    std::optional<Instant> endedAt() const {
        for (const LogEntry& entry : log.entries("open")) {
            if (entry.message.find("reveal ended") != std::string::npos) {
                return entry.instant;
            }
        }
        return std::nullopt;
    }
    // The reasons the leases ended with, oldest first.
    Strings endReasons() const {
        Strings reasons;
        for (const LogEntry& entry : log.entries("open")) {
            const size_t at = entry.message.find("reveal ended");
            if (at != std::string::npos) {
                reasons.push_back(entry.message.substr(entry.message.find(": ", at) + 2));
            }
        }
        return reasons;
    }

    static constexpr Point kAway{700, 500};
    static constexpr Point kInBar{700, 10};

    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    // macOS's own items the world shows besides Control Center and the clock.
    std::vector<ItemBuilder> systemItems;
    std::shared_ptr<SimCallCounter> counter;
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::shared_ptr<OpenStrategyStore> strategies;
    std::shared_ptr<HintDouble> hint;
    // What the opener was built over, for a fixture that builds it with more services.
    std::optional<ItemOpener::Environment> openerEnvironment;
    std::shared_ptr<ItemOpener> opener;
    // The strategies the opener made, for the tests that try one by itself.
    std::shared_ptr<OpenerStrategies> own;
    std::optional<StrategyKit> kit;
    std::shared_ptr<OpenerHolds> holds;
    std::vector<SimWindowNumber> menus;
    std::vector<TimerHandle> timers;
    TaskHandle handle;
};

}  // namespace ombrix::testing
