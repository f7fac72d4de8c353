// A notification reactor and revealer over a simulated Mac. The catalog, the hiding state, the monitor's
// counted owners, the panel, the exam, the privacy guard and the chevron are plain values the test sets;
// preferences, the pointer, the screens, the displays and the login session are the world's.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "notifications/notification_reactor.h"
#include "notifications/notification_revealer.h"
#include "notifications/reaction_privacy.h"
#include "notifications/reveal_proxy_host.h"
#include "pictures/capture_coordinator.h"
#include "pictures/item_image_cache.h"
#include "platform/platform.h"
#include "runtime/observation.h"
#include "support/log_capture.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// Privacy state the test controls. Capture is read through its current value. Each call that sets
// the reactions client stores the flag and bumps changes, so a test can count how often the
// reactor set it, repeats included.
class FakeReactionPrivacy : public ReactionPrivacy {
public:
    bool isCaptureActive() const override { return capture.get(); }
    bool hasReactionsClient() const override { return client; }
    void setReactionsClient(bool active) override {
        client = active;
        ++changes;
    }

    Observable<bool> capture{false};
    bool client = false;
    int changes = 0;
};

// The chevron as a recorder: the proxies it was handed last, and frames the test gives each proxy.
class FakeProxyHost : public RevealProxyHost {
public:
    std::shared_ptr<StatusItem> statusItem() const override { return item; }
    // Replaces the recorded proxies with the latest handing and counts the handings; earlier lists
    // are not kept.
    void setProxies(std::vector<RevealProxy> given) override {
        proxies = std::move(given);
        ++handed;
    }
    // A key the test gave no frame for yields no frame.
    std::optional<Rect> proxyScreenFrame(const std::string& key) const override {
        const auto it = frames.find(key);
        return it == frames.end() ? std::nullopt : std::optional<Rect>(it->second);
    }
    // Keys of the last handed proxies, in the order they were handed.
    std::vector<std::string> keys() const {
        std::vector<std::string> found;
        for (const RevealProxy& proxy : proxies) {
            found.push_back(proxy.key);
        }
        return found;
    }

    std::shared_ptr<StatusItem> item;
    std::vector<RevealProxy> proxies;
    int handed = 0;
    std::map<std::string, Rect> frames;  // Cocoa
};

// make builds a fresh world and both the reactor and the revealer, start starts them, and helpers
// set preferences or deliver badge events. The helpers that edit preferences run the runtime idle
// afterward; notify does not.
class ReactorTest : public WorldTest {
public:
    using RuntimeTest::advance;
    using RuntimeTest::runUntilIdle;

    static constexpr const char* kMail = "com.example.mail";
    static constexpr const char* kChat = "com.example.chat";
    static constexpr const char* kNotes = "com.example.notes";

    // Mail, Chat and Notes in /Applications, each with one icon; two displays side by side.
    static WorldBuilder apps(int major = 26) {
        return WorldBuilder()
            .version(major)
            .display(1440, 900)
            .display(1920, 1080, 2, {}, Point{1440, 0})
            .app(AppBuilder(kMail, "Mail").items(1))
            .app(AppBuilder(kChat, "Chat").items(1))
            .app(AppBuilder(kNotes, "Notes").items(1));
    }

    // A catalog entry whose id, bundle ID and name are all the given id, with the given count of
    // default items.
    static MenuBarCatalog::CatalogApp catalogApp(const std::string& id,
                                                 InstallLocation location = InstallLocation::applications,
                                                 bool running = true, int items = 1) {
        MenuBarCatalog::CatalogApp app;
        app.id = id;
        app.identity.bundleID = id;
        app.identity.name = id;
        app.identity.location = location;
        app.items.resize(static_cast<size_t>(items));
        app.isRunning = running;
        return app;
    }

    // Resets every test-set value first, since a table reuses one fixture across cases, then
    // builds the world and wires the services. The revealer is made before the reactor because the
    // reactor's services hold it. The revealer gets the reactor as its policy only once the
    // reactor exists. Nothing is started here.
    void make(const WorldBuilder& builder = apps()) {
        // Each case of a table starts afresh, in a home of its own.
        hiding.set(HidingController::State::active({}, Date{}));
        hidingApplying = panelOpen = ownMenu = openerBusy = refreshing = exam = false;
        withChevron = true;
        hiddenKeys.clear();
        allowlistInputs = {};
        log.clear();
        world = builder.build(runtime().home() / ("world" + std::to_string(++worlds)));
        platform = world->platform();
        const OSVersionFlags flags(world->version());
        preferences = std::make_shared<Preferences>(platform.standardDefaults, flags);
        // All three apps start hidden, in the catalog as running with one item each, and counted
        // by the reactor.
        preferences->setHiddenOwnerIDs({kMail, kChat, kNotes});
        catalog.set({catalogApp(kMail), catalogApp(kChat), catalogApp(kNotes)});
        counted = {kMail, kChat, kNotes};
        host = std::make_shared<FakeProxyHost>();
        host->item = platform.statusBar->statusItem(-1);
        privacy = std::make_shared<FakeReactionPrivacy>();
        runningList = RunningApplicationList::make(platform.workspace);
        runningList->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(runningList),
                                           {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        // Never started: it takes no picture; a test marks it refreshing.
        CaptureCoordinator::Services pictures;
        pictures.cache = std::make_shared<ItemImageCache>(std::nullopt);
        pictures.screens = platform.screens;
        pictures.ownPID = world->ownPID();
        pictures.captureSource = CaptureSource::of(flags);
        captures = CaptureCoordinator::make(std::move(pictures), flags);

        NotificationRevealer::Services shows;
        shows.readingFrom(platform);
        shows.preferences = preferences;
        // Each lambda captures this and reads the field when called, not when made. A test can
        // therefore change panelOpen, exam, hiddenKeys and the rest after make without rebuilding.
        shows.catalogApps = [this] { return catalog.get(); };
        shows.hidingState = [this] { return hiding.get(); };
        shows.isHidingApplying = [this] { return hidingApplying; };
        shows.hiddenKeys = [this](const AppIdentity&) { return hiddenKeys; };
        shows.allowlistInputs = [this] { return allowlistInputs; };
        shows.isPanelOpen = [this] { return panelOpen; };
        shows.isOwnMenuTracking = [this] { return ownMenu; };
        shows.isOpenerBusy = [this] { return openerBusy; };
        shows.isRefreshing = [this] { return refreshing; };
        shows.running = running;
        shows.captures = captures;
        // With withChevron false the revealer gets no proxy host at all.
        shows.proxyHost = [this]() -> std::shared_ptr<RevealProxyHost> {
            return withChevron ? host : nullptr;
        };
        shows.ownPID = world->ownPID();
        // Runs after the defaults, so a derived fixture can override any of them; it must be set
        // before make.
        if (extendServices) {
            extendServices(shows);
        }
        revealer = std::make_shared<NotificationRevealer>(shows, flags);

        NotificationReactor::Services services;
        services.preferences = preferences;
        services.revealer = revealer;
        services.privacy = privacy;
        services.isCounted = [this](const std::string& id) { return counted.contains(id); };
        services.hidingState = [this] { return hiding.get(); };
        services.isPanelOpen = [this] { return panelOpen; };
        services.isExamActive = [this] { return exam; };
        services.loginSession = platform.loginSession;
        services.displays = platform.displays;
        reactor = std::make_shared<NotificationReactor>(services);
        revealer->setPolicy(reactor);
        // Lets start-up work queued by the monitors and the wiring settle before a test acts.
        runUntilIdle();
    }

    // Marks a showing begun by hand, without a run of its own: for tests of what follows a begin.
    void beginByHand(const std::shared_ptr<NotificationRevealer::Showing>& showing) {
        // Cancels the showing's own task so it cannot run on, then sets the state a begun showing
        // has and tells the reactor the owner reacted.
        showing->task.cancel();
        showing->phase = NotificationRevealer::Phase::revealing;
        showing->didStart = true;
        reactor->didReact(showing->ownerID);
    }

    void start() {
        // Requires make first. Starts the revealer, then the reactor, and runs queued work before
        // returning.
        revealer->start();
        reactor->start();
        runUntilIdle();
    }

    // The app's badge: shown in the menu bar on a notification, with these other choices.
    void react(const std::string& owner, BadgeSetting badge = {}) {
        // Only an unset reaction becomes showInMenuBar; a badge that names another choice keeps
        // it. The badge replaces any earlier override for that owner.
        badge.reaction = badge.reaction.value_or(ReactionChoice::showInMenuBar);
        preferences->editPanelConfig([&](PanelConfig& config) { config.appOverrides[owner].badge = badge; });
        runUntilIdle();
    }
    void setSettings(const std::function<void(NotificationSettings&)>& change) {
        preferences->editPanelConfig([&](PanelConfig& config) {
            // Starts from the settings notificationSettings reports and writes the whole changed
            // value back, so fields the change leaves alone keep their values.
            NotificationSettings settings = config.notificationSettings();
            change(settings);
            config.notifications = settings;
        });
        runUntilIdle();
    }

    void notify(const std::string& owner, BadgeChange change = BadgeChange::appeared, bool baseline = false) {
        // Hands the event to the reactor directly and does not run the runtime; a test runs it to
        // see the effects.
        reactor->handle(owner, BadgeEvent{change, baseline});
    }

    // The reactor's log lines, without the rest.
    std::vector<std::string> reactions() const {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            // Only lines beginning with "reaction #" count, kept in log order.
            if (line.starts_with("reaction #")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Preferences> preferences;
    Observable<std::vector<MenuBarCatalog::CatalogApp>> catalog;
    Observable<HidingController::State> hiding{HidingController::State::active({}, Date{})};
    bool hidingApplying = false;
    std::set<std::string> hiddenKeys;
    AllowlistInputs allowlistInputs;
    bool panelOpen = false;
    bool ownMenu = false;
    bool openerBusy = false;
    bool refreshing = false;
    std::shared_ptr<RunningApplicationList> runningList;
    std::shared_ptr<RunningAppsMonitor> running;
    std::shared_ptr<CaptureCoordinator> captures;
    bool exam = false;
    bool withChevron = true;
    // The reactor treats an owner as counted exactly when its id is in this set.
    std::set<std::string> counted;
    std::shared_ptr<FakeProxyHost> host;
    std::shared_ptr<FakeReactionPrivacy> privacy;
    std::shared_ptr<NotificationRevealer> revealer;
    std::shared_ptr<NotificationReactor> reactor;
    // What a fixture built on this one adds to the revealer's services before it is made.
    std::function<void(NotificationRevealer::Services&)> extendServices;
    // Only grows, so successive makes name their directories world1, world2 and so on.
    int worlds = 0;
    LogCapture log{true};
};

}  // namespace ombrix::testing
