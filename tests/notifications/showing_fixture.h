// A showing's run over a simulated Mac: Mail, Chat and Notes as the catalog lists them in the world, the
// bar reads, the pictures and the chevron of the world, and a scripted policy instead of the reactor.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hiding/controller/hiding_controller.h"
#include "hiding/hiding_mechanism.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/program_context.h"
#include "pictures/captured_image_provider.h"
#include "pictures/item_image_cache.h"
#include "pictures/item_image_provider.h"
#include "reactor_fixture.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix::testing {

// The policy as a script: its answer, and what it was told.
class LifecyclePolicy : public NotificationRevealPolicy {
public:
    // Counts each consultation, so a test can tell whether the revealer got as far as asking; a
    // showing dropped during the wait leaves the count at zero. The owner and event are ignored,
    // and every call returns the scripted answer.
    RevealDecision decision(const std::string&, const BadgeEvent&) override {
        ++asked;
        return answer;
    }
    ReactionContext::StopReason reasonToStop(const std::string&) override { return stop; }
    void didReact(const std::string& ownerID) override { reacted.push_back(ownerID); }
    // Records the end first, then runs the optional hook, so a test can inspect other state
    // (leases, counters, the log) at the exact moment the policy hears of the end.
    void showingDidEnd(const std::string& ownerID) override {
        ended.push_back(ownerID);
        if (onEnd) {
            onEnd();
        }
    }
    // Kept apart from ended: a showing whose proxy was never drawn lands here, not in ended.
    void showingNeverShown(const std::string& ownerID) override { neverShown.push_back(ownerID); }

    // Starts as show; tests switch it to none partway through a wait to see the drop.
    RevealDecision answer = RevealDecision::show();
    int asked = 0;
    std::vector<std::string> reacted;
    std::vector<std::string> ended;
    std::vector<std::string> neverShown;
    // Empty unless a test sets it; showingDidEnd checks it before calling.
    std::function<void()> onEnd;
    ReactionContext::StopReason stop;
};

// A mechanism that hides app by app and is never asked to apply: enough for a controller that grants
// leases.
class LeaseOnlyMechanism final : public HidingMechanism {
public:
    std::string name() const override { return "MenuBarClientCore"; }
    std::optional<std::string> availabilityProblem() const override { return std::nullopt; }
    bool isEngaged() const override { return false; }
    bool isStopLatched() const override { return false; }
    Task<ApplyOutcome> apply(HidingTarget) override { co_return ApplyOutcome{}; }
    // Reports every target as held, and apply completes with a default outcome without touching
    // the bar, so a controller can grant and end leases with nothing actually hidden.
    bool holds(const HidingTarget&) const override { return true; }
    void release(ReleaseReason) override {}
    void clearStopLatch() override {}
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override { co_return OwnIconAnswer{}; }
    std::vector<std::string> diagnosticLines() const override { return {}; }
    void barMayHaveChanged(BarChange) override {}
};

// Builds the revealer over the simulated world through ReactorTest, then swaps in LifecyclePolicy;
// the members at the end record what the revealer did with the opener, the bar reads and the
// controller.
class ShowingLifecycleTest : public ReactorTest {
public:
    using Showing = NotificationRevealer::Showing;
    using Phase = NotificationRevealer::Phase;

    // Mail, Chat and Notes as the catalog lists them in the world, with the bar reads, the pictures and
    // the chevron's frame of the world; the scripted policy instead of the reactor.
    void makeShowings(int major = 26, const std::optional<WorldBuilder>& builder = std::nullopt) {
        // The hook is assigned before make() and captures this, so the bar reads, the session
        // monitor and any controller it builds end up in fixture members that tests can reach
        // directly.
        extendServices = [this](NotificationRevealer::Services& services) {
            RevealerBarReads::Services reads;
            reads.readingFrom(platform);
            reads.barContext = [this] { return barContext(); };
            reads.ownPID = world->ownPID();
            // Kept in a member as well as handed to the revealer, so a test can call readDrawn
            // itself, as the late-drawer test does.
            barReads = std::make_shared<RevealerBarReads>(std::move(reads), OSVersionFlags(world->version()));
            services.reads = barReads;
            services.barContext = [this] { return barContext(); };
            services.images = std::make_shared<CapturedImageProvider>(
                std::make_shared<ItemImageCache>(std::nullopt), nullptr,
                std::make_shared<AppIconImageProvider>(platform.workspace),
                CapturedImageProvider::Services{});
            // Every open goes through the static opener below, which suspends until the test calls
            // finishOpen.
            services.openItem = [this](MenuBarItem item) { return open(this, std::move(item)); };
            // Read when the hook runs, so it must be set before makeShowings; without it no
            // grantLease is installed and a showing that begins gets no lease.
            if (withController) {
                // The controller is built once, when the lambda is created, and every grant shares
                // that one instance.
                services.grantLease = [controller = makeController()](RevealLease::Reveal reveal,
                                                                      std::string label, Logger log,
                                                                      Duration duration) {
                    return std::make_shared<RevealLease>(controller, std::move(reveal), std::move(label),
                                                         std::move(log), true, duration);
                };
            }
            MenuSessionMonitor::WindowServices windows(OSVersionFlags(world->version()));
            windows.windowList = platform.windowList;
            windows.workspace = platform.workspace;
            windows.codeSignatures = platform.codeSignatures;
            windows.geometry = services.geometry;
            windows.program = std::make_shared<ProgramContext>();
            windows.ownPID = world->ownPID();
            sessions = std::make_shared<MenuSessionMonitor>(
                MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus},
                std::move(windows));
            // Started here rather than by the revealer, so the monitor follows the simulated menus
            // from before the first request.
            sessions->start();
            services.sessions = sessions;
        };
        // A caller's builder replaces the default world of the given macOS major version.
        make(builder ? *builder : apps(major));
        // worldApp looks up PIDs in the world, so the catalog can only be filled once make() has
        // built it.
        catalog.set({worldApp(kMail), worldApp(kChat), worldApp(kNotes)});
        // A new policy on each call, so asked, reacted and ended start empty even when a test
        // calls makeShowings once per case.
        policy = std::make_shared<LifecyclePolicy>();
        revealer->setPolicy(policy);
        // Well below the bar in window-server coordinates (tests use y = 5 for a pointer in the
        // bar), so the pointer never keeps the bar busy by default.
        world->movePointer(Point{700, 500});
        start();
        // Drops the lines from setup, so lines() returns only what the showings logged.
        log.clear();
    }

    // A hiding controller that grants leases, not started: it never applies.
    std::shared_ptr<HidingController> makeController() {
        // Assembles a catalog with scripted readings and no change observer, then a controller
        // over the lease-only mechanism.
        const OSVersionFlags flags(world->version());
        auto list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        auto running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                                {world->ownPID(), "com.velmorn.ombrix"}, flags);
        auto known = KnownOwnersStore::make(platform.standardDefaults, platform.application);
        MenuBarCatalog::Services catalogServices;
        catalogServices.readings = std::make_shared<ScriptedReadings>();
        catalogServices.workspace = platform.workspace;
        // Returns a null observer, so the catalog never hears of bar changes on its own.
        catalogServices.makeChangeObserver = [](std::function<void()>) {
            return std::shared_ptr<MenuBarChangeObserver>();
        };
        catalogServices.ownPID = world->ownPID();
        auto bar = MenuBarCatalog::make(running, known, flags, catalogServices);
        HidingController::Services hidingServices;
        hidingServices.mechanism = std::make_shared<LeaseOnlyMechanism>();
        hidingServices.ownPID = world->ownPID();
        hidingServices.workspace = platform.workspace;
        hidingServices.loginSession = platform.loginSession;
        // Stored in the member as well as returned, so tests can inspect leases() on the same
        // instance the grants use.
        controller = HidingController::make(bar, preferences, known, running, nullptr, flags, hidingServices);
        return controller;
    }

    // Both the notch rects and the chevron are flipped against the height of the first screen, not
    // their own. With a 900-point first screen, a Cocoa frame at y 876 and height 24 becomes y 0
    // (900 − 876 − 24), as the icon-frame checks in the tests show.
    BarContext barContext() const {
        BarContext context;
        const std::vector<ScreenInfo> screens = platform.screens->screens();
        for (const ScreenInfo& screen : screens) {
            if (const std::optional<Rect> notch = ScreenGeometry::notchRect(screen)) {
                context.notches.push_back(flippedRect(*notch, screens.front().frame.height()));
            }
        }
        // The button's window is in Cocoa coordinates; the bar context's are the window server's.
        const StatusBarButton* button = host->item->button();
        // With no button, or a button without a window, the chevron stays unset; the "no chevron"
        // and hidden-chevron cases rely on this.
        if (const std::optional<Rect> frame = button ? button->windowFrame() : std::nullopt) {
            context.chevron = flippedRect(*frame, platform.screens->screens().front().frame.height());
        }
        return context;
    }

    // The app as the catalog lists it: its items with the world's process.
    MenuBarCatalog::CatalogApp worldApp(const std::string& id, int items = 1) {
        // Each item is given the key "idx:N" by position, the app's identity as owner, and the
        // world's PID, or 0 when the world does not run that app.
        MenuBarCatalog::CatalogApp app = catalogApp(id, InstallLocation::applications, true, items);
        for (size_t i = 0; i < app.items.size(); ++i) {
            app.items[i].id = MenuBarItemKey{id, "idx:" + std::to_string(i)};
            app.items[i].owner = app.identity;
            app.items[i].pid = world->pidOf(id).value_or(0);
        }
        return app;
    }

    // The opener: busy from the call until the test lets it go.
    static Task<void> open(ShowingLifecycleTest* test, MenuBarItem item) {
        test->opened.push_back(item.id.ownerID);
        test->openerBusy = true;
        co_await withContinuation<bool>(
            [test](Continuation<bool> continuation) { test->pendingOpen.emplace(std::move(continuation)); });
    }
    void finishOpen() {
        // Takes the continuation out before resuming it, so an open started during the resume can
        // park its own.
        std::optional<Continuation<bool>> pending = std::exchange(pendingOpen, std::nullopt);
        pending->resume(true);
    }

    // Each request must get the answer that waits for a quiet bar, with an "appeared" badge event;
    // it returns the revealer's live record for the owner.
    std::shared_ptr<Showing> request(const std::string& owner, int64_t ordinal = 1) {
        EXPECT_EQ(revealer->requestShowing(owner, BadgeEvent{BadgeChange::appeared, false}, ordinal),
                  "show: once the menu bar is quiet");
        return revealer->showing(owner);
    }
    // Measured from the showing's own request time, not from when the test started.
    double elapsed(const Showing& showing) const { return toSeconds(now() - showing.requestedAt); }
    void advanceTo(Instant instant) { runtime().advanceTo(instant); }
    std::vector<std::string> lines(const std::string& prefix = "notification #") const {
        std::vector<std::string> found;
        for (const std::string& line : log.lines()) {
            if (line.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Advances until `done` holds, 10 ms at a time, for at most `limit`; the seconds it took.
    double advanceUntil(const std::function<bool()>& done, Duration limit = seconds(20)) {
        const Instant from = now();
        while (!done() && now() - from < limit) {
            advance(milliseconds(10));
        }
        return toSeconds(now() - from);
    }

    std::shared_ptr<LifecyclePolicy> policy;
    std::shared_ptr<RevealerBarReads> barReads;
    bool withController = false;
    std::shared_ptr<HidingController> controller;
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::vector<std::string> opened;
    // Holds the suspended open between open and finishOpen; empty at all other times.
    std::optional<Continuation<bool>> pendingOpen;
};

}  // namespace ombrix::testing
