// The opener's tests over a simulated Mac on the virtual clock, in two worlds:
//
// - `ItemOpenerTest`: a plain simulated Mac with the app of pid 501, the Accessibility messages and window
//   list reads counted so that a test can tell whether a wait read again; with `makePressing`, also the
//   menu session monitor, the strategy store and the running apps the presses use.
// - `HoldsTest`: the hiding controller's fixture, which grants real reveal leases, with the app
//   "com.example.a" (pid 501) hidden, the menu session monitor, a strategy store and a hint double. Menus
//   are windows of the app placed in and removed from the window list, so a test says when each opens
//   and closes. `makeHidden` hides the app through macOS 27's restriction service; `makeRun` scripts the
//   strategies step by step (how long each takes, the lease it takes, parks or hands on, and what it
//   answers).
//
// Both keep the kit the opener hands its strategies, through which a test reaches the opener's reads,
// presses and strategies, and run tasks to their end on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "controller_fixture.h"
#include "hiding/menu_bar_restriction_service.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "opening/item_opener.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_geometry.h"
#include "opening/opener_holds.h"
#include "opening/opener_strategies.h"
#include "opening/reveal_lease.h"
#include "platform/hid_state.h"
#include "runtime/observation.h"
#include "sim/sim_call_counter.h"
#include "support/log_capture.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// The pid of the app whose item a test opens, hidden in the hiding world.
inline constexpr pid_t kApp = 501;
inline constexpr pid_t kHeldApp = kApp;
inline constexpr const char* kAppID = "com.example.a";
inline const Rect kMenuFrame{100, 24, 200, 150};

// Every screen with its menu bar strip, as the opener's geometry gives them.
inline std::function<std::vector<MenuPlacement::Display>()> displaysOf(
    std::shared_ptr<ScreenGeometry> geometry) {
    return [geometry] {
        std::vector<MenuPlacement::Display> displays;
        for (const ScreenInfo& screen : geometry->screens()) {
            const Rect frame = geometry->toAX(screen.frame);
            displays.push_back(
                {frame, Rect(frame.minX(), frame.minY(), frame.width(), geometry->menuBarHeight(screen))});
        }
        return displays;
    };
}

// A started menu session monitor over `platform`.
inline std::shared_ptr<MenuSessionMonitor> startedSessions(const Platform& platform, OSVersionFlags flags,
                                                           std::shared_ptr<ProgramContext> program,
                                                           pid_t ownPID) {
    MenuSessionMonitor::WindowServices windows(flags);
    windows.windowList = platform.windowList;
    windows.workspace = platform.workspace;
    windows.codeSignatures = platform.codeSignatures;
    windows.geometry =
        std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
    windows.program = std::move(program);
    windows.ownPID = ownPID;
    auto sessions = std::make_shared<MenuSessionMonitor>(
        MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus}, windows);
    sessions->start();
    return sessions;
}

// What both worlds share: the kit the opener hands its strategies, and tasks run on the virtual clock.
template <class World>
class OpenerTestBase : public World {
public:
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
    Running<T> run(Task<T> task) {
        Running<T> running;
        running.handle =
            spawn(std::move(task), [value = running.value, finishedAt = running.finishedAt](T result) {
                *finishedAt = Runtime::current().clock().now();
                value->emplace(std::move(result));
            });
        return running;
    }
    // Runs the task to its end on the virtual clock, a millisecond at a time, and gives its value.
    template <typename T>
    T await(Task<T> task, Duration limit = std::chrono::seconds(10)) {
        Running<T> running = run(std::move(task));
        this->runUntilIdle();
        const Instant end = this->now() + limit;
        while (!running.finished() && this->now() < end) {
            this->advance(milliseconds(1));
        }
        EXPECT_TRUE(running.finished());
        return running.finished() ? std::move(**running.value) : T{};
    }
    // The same for a task without a value.
    void awaitDone(Task<void> task) { EXPECT_TRUE(await(finished(std::move(task)))); }

    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    std::shared_ptr<SimCallCounter> counter;
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::shared_ptr<OpenStrategyStore> strategies;
    std::shared_ptr<ItemOpener> opener;
    // The kit the opener handed its strategies, and the strategies it made of it.
    std::optional<StrategyKit> kit;
    std::shared_ptr<OpenerStrategies> own;

private:
    static Task<bool> finished(Task<void> task) {
        co_await std::move(task);
        co_return true;
    }
};

class ItemOpenerTest : public OpenerTestBase<WorldTest> {
protected:
    // Builds the world and an opener over it. Items whose owner is in `systemOwners` are system items.
    void make(const WorldBuilder& builder) {
        world = build(builder);
        counter = SimCallCounter::make();
        platform = counter->wrap(world->platform());
        displays = displaysOf(
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar));
        opener = openerOver(environment());
    }
    // A world of macOS `major` with the app of `kApp` and any further apps, and an opener over it with
    // everything its presses use: the menu session monitor (started), the strategy store and the running
    // apps.
    void makePressing(int major, std::vector<AppBuilder> others = {},
                      std::vector<std::string> actions = {"AXPress", "AXShowMenu"}) {
        WorldBuilder builder;
        builder.version(major).app(
            AppBuilder(kAppID, "A").pid(kApp).item(ItemBuilder().menu({"About", "Quit"}).actions(actions)));
        for (const AppBuilder& other : others) {
            builder.app(other);
        }
        make(builder);
        const OSVersionFlags flags(world->version());
        sessions = startedSessions(platform, flags, program, world->ownPID());
        strategies = std::make_shared<OpenStrategyStore>(
            platform.standardDefaults,
            flags.usesSeparatorMechanism() ? HidingSystem::separator : HidingSystem::menuBarAgent);
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                           {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        ItemOpener::Environment env = environment();
        env.sessions = sessions;
        env.strategies = strategies;
        env.running = running;
        env.ownPID = world->ownPID();
        opener = openerOver(std::move(env));
        runUntilIdle();
        world->clearQuartzRecords();
    }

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
    // An opener over `env` with the program's own strategies.
    std::shared_ptr<ItemOpener> openerOver(ItemOpener::Environment env) {
        ItemOpener::RequestServices requests;
        keepOwnStrategies(requests);
        return std::make_shared<ItemOpener>(std::move(env), ItemOpener::HoldServices{}, std::move(requests));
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
    SimItemID itemID() const { return view(kApp)->id; }
    Rect itemFrame() const { return view(kApp)->frame; }

    // Every Accessibility message the opener sent, to any process.
    uint64_t messages() const {
        uint64_t total = 0;
        for (const auto& [pid, count] : counter->messagesByPID()) {
            total += count;
        }
        return total;
    }

    // An open of the app's item with the primary action, named by its bundle identifier.
    OpenAttempt attempt(std::string label = kAppID) const {
        OpenAttempt a;
        a.item = item(kApp, 0, kAppID);
        a.label = std::move(label);
        return a;
    }
    OpenerReads::LiveItem live(const OpenAttempt& a) {
        std::optional<OpenerReads::LiveItem> found = await(reads()->liveItem(a.item));
        EXPECT_TRUE(found);
        return found ? *found
                     : OpenerReads::LiveItem{AXElement(world->platform().accessibility, {}), 0, {}, {}};
    }
    // The press of the item, as the press-while-hidden strategy makes it.
    StrategyResult press(OpenAttempt& a, std::string action = AXAction::press) {
        return await(presses()->pressAndAwaitEvidence(live(a), std::move(action), OpenStrategy::pressHidden,
                                                      OpenerPresses::kEvidenceWait, nullptr, a));
    }

    // The app's menu windows on screen.
    std::vector<SimWindowView> menus(pid_t pid = kApp) const {
        std::vector<SimWindowView> found;
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::menu && window.ownerPID == pid) {
                found.push_back(window);
            }
        }
        return found;
    }
    // Escape key presses posted, as (pid, key down) pairs in order.
    std::vector<std::pair<pid_t, bool>> escapes() const {
        std::vector<std::pair<pid_t, bool>> found;
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            if (record.isPost() && record.pid && record.event.keyCode == OpenerPresses::kEscapeKeyCode) {
                EXPECT_EQ(record.event.flags, 0u);
                EXPECT_EQ(record.event.field(QuartzEventField::sourceUserData), 0);
                found.emplace_back(*record.pid, record.event.keyDown);
            }
        }
        return found;
    }
    std::vector<std::string> openLines() const {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("open")) {
            lines.push_back(entry.message);
        }
        return lines;
    }

    LogCapture log{true};
    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::set<std::string> systemOwners;
    // Every screen with its menu bar strip, as the opener's geometry gives them.
    std::function<std::vector<MenuPlacement::Display>()> displays;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> running;
};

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

using Outcome = ItemOpener::OpenOutcome;
using OutcomeKind = ItemOpener::OpenOutcome::Kind;
using ResultKind = StrategyResult::Kind;

// What one scripted strategy does.
struct ScriptedStep {
    Duration takes{0};
    ResultKind answers = ResultKind::failed;
    std::string reason = "nothing opened";
    bool handsOnLease = false;          // takes a lease and hands it on in an answer that carries one
    bool parksLease = false;            // takes a lease and parks it for the strategies that follow
    bool ignoresCancel = false;         // answers as scripted even when the open was cancelled meanwhile
    bool leavesPress = false;           // leaves a press that showed nothing yet
    bool provesUndrawn = false;         // finds that the icon does not draw with everything shown
    std::optional<OpenStrategy> by;     // whose press opened it, when another's
    bool appWindow = false;             // what opened is the app's own window
    bool notesPlacedAndPeeked = false;  // placed the icon alone and pressed it beside the chevron
    std::function<MenuSessionMonitor::Evidence()> opens;  // what opened, when a menu really opens
};

class ScriptedStrategies final : public StrategyRunner {
public:
    explicit ScriptedStrategies(std::shared_ptr<HidingController> hiding) : hiding_(std::move(hiding)) {}

    Task<StrategyResult> run(OpenStrategy strategy, OpenAttempt& attempt) override {
        return play(strategy, attempt);
    }
    std::optional<UnitPlan> plan(const MenuBarItem&, const std::string& label, bool) override {
        if (!plansWithLease) {
            return std::nullopt;
        }
        planLease = lease(label);
        return UnitPlan{.identifier = "system:test", .lease = planLease};
    }
    Task<OpenRunResult> runPlan(UnitPlan plan, std::string, std::string, Instant) override {
        plan.lease->end("the plan ran");
        co_return OpenRunResult{Outcome::of(OutcomeKind::cancelled), std::nullopt};
    }

    std::map<OpenStrategy, ScriptedStep> steps;  // a strategy without a step fails at once
    std::vector<OpenStrategy> tried;
    std::vector<std::shared_ptr<RevealLease>> leases;
    bool plansWithLease = false;
    std::shared_ptr<RevealLease> planLease;
    // The windows on screen before a press that leaves it unanswered are read here.
    std::shared_ptr<MenuSessionMonitor> sessions;

private:
    std::shared_ptr<RevealLease> lease(const std::string& label) {
        auto made =
            std::make_shared<RevealLease>(hiding_, RevealLease::Reveal{.showsEverything = true}, label,
                                          Logger(std::string(kLogSubsystem), "open"), false, seconds(60));
        leases.push_back(made);
        return made;
    }

    Task<StrategyResult> play(OpenStrategy strategy, OpenAttempt& attempt) {
        tried.push_back(strategy);
        const ScriptedStep step = steps.contains(strategy) ? steps.at(strategy) : ScriptedStep{};
        std::shared_ptr<RevealLease> taken;
        if (step.handsOnLease || step.parksLease) {
            taken = lease(attempt.label);
        }
        if (step.parksLease) {
            attempt.placedLease = taken;
        }
        const Instant pressedAt = Runtime::current().clock().now();
        std::set<uint32_t> before;
        if (step.leavesPress && sessions) {
            before = co_await sessions->onScreenWindowIDs();
        }
        if (step.takes > Duration{0}) {
            co_await sleepFor(step.takes);
        }
        StrategyResult result;
        if (!step.ignoresCancel && co_await isCancelled()) {
            if (step.handsOnLease) {
                taken->end("cancelled");
            }
            result.kind = ResultKind::cancelled;
            co_return result;
        }
        if (step.leavesPress) {
            attempt.unansweredPress = UnansweredPress{strategy, std::move(before), pressedAt};
        }
        attempt.isProvenUndrawn = attempt.isProvenUndrawn || step.provesUndrawn;
        if (step.notesPlacedAndPeeked) {
            attempt.placed = true;
            attempt.peeked = true;
        }
        result.kind = step.answers;
        result.reason = step.reason;
        result.by = step.by.value_or(strategy);
        if (step.answers == ResultKind::opened) {
            MenuSessionMonitor::Evidence evidence;
            evidence.openedAt = Runtime::current().clock().now();
            evidence.hasAppWindow = step.appWindow;
            result.evidence = step.opens ? step.opens() : evidence;
        }
        if (step.answers == ResultKind::awaitingClick) {
            result.deadline = Runtime::current().clock().now() + seconds(8);
        }
        if (step.handsOnLease) {
            result.lease = taken;
        }
        co_return result;
    }

    std::shared_ptr<HidingController> hiding_;
};

class HoldsTest : public OpenerTestBase<HidingControllerTest> {
public:
    // The timelines' steps reach these from their tables.
    using CatalogTest::world;
    using RuntimeTest::now;

    // Hiding holds the app "com.example.a" (pid 501, one item) on a display `width` points wide.
    // With `menuClosesAfter`, the item's menu opens on a click and closes by itself after that long.
    void makeHolds(int major, double width = 1000, std::optional<Duration> menuClosesAfter = std::nullopt) {
        AppBuilder app = AppBuilder(kAppID, "A").pid(kHeldApp).agent();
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
        preferences->setHidden(kAppID, true);
        mechanism->holdsAnything = true;
        start();
        makeOpener(major);
    }

    // Hiding holds the app back through macOS 27's restriction service: its icon keeps its frame but is
    // not drawn until a lease allows it, and then only after the agent's drawing delay. Its item's menu
    // stays open 30 s. The opener has everything a macOS 27 open reads.
    void makeHidden() {
        makeMechanism = [](const Platform& platform) {
            return std::make_shared<MenuBarRestrictionService>(
                MenuBarRestrictionService::environment(platform));
        };
        restricted = true;
        makeHolds(27, 1000, std::chrono::seconds(30));
        // The first pass waits a while for the program's own icon, which this world does not draw.
        advance(std::chrono::seconds(3));
        ASSERT_EQ(controller->state().kind, State::Kind::active);
        ASSERT_FALSE(drawn());
        log.clear();
    }

    // The app hidden, with an opener whose strategies are scripted. `builder` gives another world, which
    // must hold that app.
    void makeRun(int major = 26, std::optional<WorldBuilder> builder = std::nullopt) {
        WorldBuilder world = builder.value_or(
            WorldBuilder().display(1000, 800).app(AppBuilder(kAppID, "A").pid(kHeldApp).agent().items(1)));
        make({major, 2}, world.version(major));
        preferences->setHidden(kAppID, true);
        mechanism->holdsAnything = true;
        start();
        scripted = std::make_shared<ScriptedStrategies>(controller);
        Platform platform = this->world->platform();
        ItemOpener::RequestServices requests;
        requests.catalog = catalog;
        requests.hiding = controller;
        requests.preferences = preferences;
        requests.processes = platform.processes;
        requests.codeSignatures = platform.codeSignatures;
        requests.fileSystem = platform.fileSystem;
        requests.systemItemName = [](const std::string& id) -> std::optional<std::string> {
            return id == "system:spotlight" ? std::optional<std::string>("Spotlight") : std::nullopt;
        };
        requests.strategies = [scripted = scripted](const StrategyKit&) { return scripted; };
        makeOpener(major, std::move(requests));
        scripted->sessions = sessions;
        // Every value `isBusy` takes after a change the observation heard of, in order.
        busyChanges.clear();
        busy = observeContinuously([this] { (void)opener->isBusy(); },
                                   [this] { busyChanges.push_back(opener->isBusy()); });
    }

    // The opener over the world made, with what its requests use beside the holds, and holds by
    // themselves over the reads, click and pictures the opener hands its strategies.
    void makeOpener(int major, ItemOpener::RequestServices requests = {}) {
        counter = SimCallCounter::make();
        Platform platform = counter->wrap(world->platform());
        sessions = startedSessions(platform, *osVersion, program, world->ownPID());
        strategies = std::make_shared<OpenStrategyStore>(
            platform.standardDefaults, major >= 27 ? HidingSystem::menuBarAgent : HidingSystem::separator);
        hint = std::make_shared<HintDouble>();
        ItemOpener::Environment env(*osVersion);
        env.readingFrom(platform);
        env.program = program;
        env.currentDisplays = displaysOf(
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar));
        env.systemItemID = [](const MenuBarItem& item) -> std::optional<std::string> {
            if (item.owner.bundleID == "com.apple.controlcenter") {
                return "system:" + item.axIdentifier.value_or("unnamed");
            }
            return std::nullopt;
        };
        env.sessions = sessions;
        env.strategies = strategies;
        env.ownPID = world->ownPID();
        if (restricted) {
            env.running = running;
            // The items tests name as macOS system items by their Accessibility identifier.
            env.systemItemID = [this](const MenuBarItem& item) -> std::optional<std::string> {
                return item.pid == kHeldApp ? heldSystemID : unitOf(item);
            };
            ledger = std::make_shared<SystemItemLedgerStore>(world->platform().standardDefaults);
            requests = hiddenRequests();
        }
        openerEnvironment = env;
        reopen(std::move(requests));
        OpenerHolds::Services services(*osVersion);
        services.sessions = sessions;
        services.strategies = strategies;
        services.windows = platform.windows;
        services.currentDisplays = env.currentDisplays;
        services.systemItemID = env.systemItemID;
        services.hint = hint;
        holds = std::make_shared<OpenerHolds>(services, kit->reads.lock(), kit->click.lock(),
                                              kit->pictures.lock());
        world->movePointer(kAway);
        log.clear();
    }
    // A new opener over the environment made, with `requests` beside the hint.
    void reopen(ItemOpener::RequestServices requests) {
        keepOwnStrategies(requests);
        opener = std::make_shared<ItemOpener>(*openerEnvironment, ItemOpener::HoldServices{hint},
                                              std::move(requests));
    }
    // What a macOS 27 open of the hidden app reads beside the environment.
    ItemOpener::RequestServices hiddenRequests() {
        ItemOpener::RequestServices services;
        services.hiding = controller;
        services.catalog = catalog;
        services.preferences = preferences;
        services.permissions = world->platform().permissions;
        services.firstSeenDrawn = [this](const MenuBarItemKey&) { return firstSeen; };
        services.isDrawnStateUnsettled = [this](const MenuBarItem&) { return unsettled; };
        services.ledger = ledger;
        services.preferencesDomains = world->platform().preferencesDomains;
        return services;
    }

    MenuBarItem appItem() const {
        MenuBarItem item;
        item.pid = kHeldApp;
        item.owner.bundleID = kAppID;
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
        auto made =
            std::make_shared<RevealLease>(controller, RevealLease::Reveal{.showsEverything = true}, kAppID,
                                          Logger(std::string(kLogSubsystem), "open"), quiet, duration);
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

    // The hidden app's icon: an open of it as the run starts it on macOS 27, whether the agent draws it
    // now, its id, and how long the agent takes to draw it once allowed.
    OpenAttempt attempt(ItemOpener::Action action = ItemOpener::Action::primary) {
        OpenAttempt a;
        a.item = appItem();
        a.item.id = MenuBarItemKey{kAppID, "idx:0"};
        a.action = action;
        a.label = kAppID;
        a.revealsEverything = false;
        return a;
    }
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
        switches.drawDelays[kAppID] = delay;
        world->setRestrictionSwitches(switches);
    }
    // The plan of a system item's open, asked as an ordinary (not quiet) request.
    std::optional<UnitPlan> planFor(const MenuBarItem& item) { return own->systemItems().plan(item, false); }
    static std::optional<std::string> unitOf(const MenuBarItem& item) {
        const std::string prefix = "com.apple.menuextra.";
        if (item.axIdentifier && item.axIdentifier->starts_with(prefix)) {
            const std::string name = item.axIdentifier->substr(prefix.size());
            return "system:" + (name == "focusmode" ? std::string("focus") : name);
        }
        return std::nullopt;
    }

    // The app's item as the catalog lists it, drawn at `x` when given.
    MenuBarItem listed(std::optional<double> x = std::nullopt,
                       InstallLocation location = InstallLocation::applications) const {
        MenuBarItem item = catalogItem(kAppID, kHeldApp, 0, x, location);
        item.owner.name = "A";
        return item;
    }
    // The catalog publishes a snapshot of these items, and reads them again on every later scan.
    void publish(std::vector<MenuBarItem> items) {
        readings->script.assign(kRereads, reading(std::move(items)));
        catalog->requestScan("test", false);
        advance(seconds(1));
    }
    // An open started now; its outcome once it answered.
    struct Request {
        std::shared_ptr<std::optional<Outcome>> outcome = std::make_shared<std::optional<Outcome>>();
        TaskHandle handle;
    };
    Request request(MenuBarItem item, ItemOpener::Action action = ItemOpener::Action::primary,
                    bool quiet = false) {
        Request started;
        started.handle = spawn(opener->open(std::move(item), action, quiet),
                               [outcome = started.outcome](Outcome value) { *outcome = std::move(value); });
        return started;
    }
    // Opens the item and runs the virtual clock until the open answered.
    Outcome openNow(MenuBarItem item, ItemOpener::Action action = ItemOpener::Action::primary,
                    bool quiet = false) {
        Request started = request(std::move(item), action, quiet);
        for (int step = 0; step < 10000 && !started.outcome->has_value(); ++step) {
            advance(milliseconds(1));
        }
        EXPECT_TRUE(started.outcome->has_value());
        return started.outcome->value_or(Outcome::of(OutcomeKind::cancelled));
    }
    std::string screens() const { return OpenerGeometry::screensSignature(*world->platform().screens); }

    // The order line of the last run, from "order " on.
    std::string orderLine() const {
        std::string found;
        for (const LogEntry& entry : log.entries("open")) {
            if (entry.message.find("): order ") != std::string::npos) {
                found = entry.message;
            }
        }
        return found;
    }
    // Every "open" line, in order.
    Strings openLines() const {
        Strings lines;
        for (const LogEntry& entry : log.entries("open")) {
            lines.push_back(entry.message);
        }
        return lines;
    }
    bool logged(const std::string& line) const {
        const Strings lines = openLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The "open" lines other than the lease's end.
    Strings holdLines() const {
        Strings lines;
        for (const std::string& line : openLines()) {
            if (line.starts_with("open ") && line.find("reveal ended") == std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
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
    static constexpr size_t kRereads = 64;

    // macOS's own items the world shows besides Control Center and the clock.
    std::vector<ItemBuilder> systemItems;
    std::shared_ptr<HintDouble> hint;
    // What the opener was built over, for a test that builds it again with other services.
    std::optional<ItemOpener::Environment> openerEnvironment;
    std::shared_ptr<OpenerHolds> holds;
    std::vector<SimWindowNumber> menus;
    std::vector<TimerHandle> timers;
    TaskHandle handle;

    // The restriction service's world (`makeHidden`).
    bool restricted = false;
    std::shared_ptr<SystemItemLedgerStore> ledger;
    // What the held app's icon counts as (none: an app's own icon).
    std::optional<std::string> heldSystemID;
    std::optional<Instant> firstSeen;
    bool unsettled = false;

    // The scripted strategies' world (`makeRun`).
    std::shared_ptr<ScriptedStrategies> scripted;
    std::vector<bool> busyChanges;
    Subscription busy;
};

}  // namespace ombrix::testing
