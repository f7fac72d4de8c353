// A notification monitor over a simulated Mac whose Dock shows the apps of the world. The catalog, the
// hiding state and the two permissions are plain observed values the test sets; preferences and the
// running apps are the real ones.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "notifications/notification_monitor.h"
#include "platform/platform.h"
#include "runtime/observation.h"
#include "support/log_capture.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// Tests call makeMonitor, then start, then hide. The monitor reads the fixture's observed values
// through closures that capture this, so the fixture must outlive the monitor.
class MonitorTest : public WorldTest {
public:
    using RuntimeTest::advance;
    using RuntimeTest::runUntilIdle;

    // Regular apps Mail, Notes and Chat in /Applications, each with a Dock tile.
    static WorldBuilder threeApps(int major = 26) {
        // The version defaults to major 26; each of the three regular apps has a Dock tile in this
        // world.
        return WorldBuilder()
            .version(major)
            .app(AppBuilder("com.example.mail", "Mail").regular())
            .app(AppBuilder("com.example.notes", "Notes").regular())
            .app(AppBuilder("com.example.chat", "Chat").regular());
    }

    // Turns the builder into a scenario and hands over to the other overload.
    void makeMonitor(const WorldBuilder& builder = threeApps()) { makeMonitor(builder.scenario()); }

    void makeMonitor(const SimScenario& scenario) {
        // Each case of a table starts afresh.
        trusted.set(true);
        screenCapture.set(false);
        hiding.set(HidingController::State::active({}, Date{}));
        catalogApps.set({});
        shownInBar.clear();
        seen.clear();
        // Each world gets its own directory under the runtime home, world1 then world2 and so on,
        // so a case never shares the previous world's files.
        world = SimWorld::make(scenario, runtime().home() / ("world" + std::to_string(++worlds)));
        platform = world->platform();
        const OSVersionFlags flags(world->version());
        // The list must be observing before RunningAppsMonitor is built with it as its source.
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                           {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        preferences = std::make_shared<Preferences>(platform.standardDefaults, flags);
        // The catalog, hiding state, both permissions and the shown-in-bar set are read through
        // closures on every call, so a test's set() is seen on the monitor's next read;
        // readingFrom supplies the rest from the platform.
        NotificationMonitor::Services services;
        services.preferences = preferences;
        services.running = running;
        services.catalogApps = [this] { return catalogApps.get(); };
        services.hidingState = [this] { return hiding.get(); };
        services.isAccessibilityTrusted = [this] { return trusted.get(); };
        services.isScreenCaptureGranted = [this] { return screenCapture.get(); };
        services.shownInBar = [this] { return shownInBar; };
        services.readingFrom(platform);
        monitor = std::make_shared<NotificationMonitor>(services, flags);
        // Appends every badge event with its owner to seen; the subscription lives in events until
        // it is replaced or reset.
        events = monitor->addEventObserver([this](const std::string& owner, const BadgeEvent& event) {
            seen.push_back({owner, event});
        });
        // Lets the new monitor settle before the test acts on it.
        runUntilIdle();
    }

    void start() {
        monitor->start();
        runUntilIdle();
    }
    void hide(std::set<std::string> owners) {
        // Replacing the hidden owner IDs is what starts or stops the monitor's watching.
        preferences->setHiddenOwnerIDs(std::move(owners));
        runUntilIdle();
    }
    // Accessibility lost or granted, for the world's reads and the permission center alike.
    void setTrusted(bool isTrusted) {
        // Both are set: the world for the Dock reads, and trusted for the closure the monitor
        // asks.
        world->setAccessibilityTrusted(isTrusted);
        trusted.set(isTrusted);
        runUntilIdle();
    }
    void badge(const std::string& name, std::optional<std::string> text) {
        // Sets or clears (nullopt) the label of the tile at /Applications/<name>.app; the monitor
        // sees it only on a later pass.
        world->setDockBadge("/Applications/" + name + ".app", std::move(text));
    }

    struct Seen {
        std::string owner;
        BadgeEvent event;
    };

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> running;
    std::shared_ptr<Preferences> preferences;
    Observable<std::vector<MenuBarCatalog::CatalogApp>> catalogApps;
    // Starts active with no hidden items, matching what makeMonitor resets it to.
    Observable<HidingController::State> hiding{HidingController::State::active({}, Date{})};
    Observable<bool> trusted{true};
    Observable<bool> screenCapture{false};
    std::set<std::string> shownInBar;
    std::shared_ptr<NotificationMonitor> monitor;
    Subscription events;
    std::vector<Seen> seen;
    // Counter that names each new world's directory.
    int worlds = 0;
    // Collects log entries so tests can count specific messages.
    LogCapture log{true};
};

}  // namespace ombrix::testing
