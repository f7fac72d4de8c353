// A fixture for tests that read the whole bar of a simulated Mac: builds the world, takes its macOS
// version, and makes a scanner with everything the bar reads use. The own-change instant is the
// fixture's `ownChange`, which a test sets or scripts per call.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "menubar/app_identity_cache.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "platform/platform.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix::testing {

class BarReaderTest : public RuntimeTest {
protected:
    // The world is built inside the runtime's home folder, so its files go away together with the
    // runtime.
    void build(const WorldBuilder& builder) { start(builder.build(runtime().home())); }
    // start is separate from build so a test can hand in a world it built itself. Every member
    // below is derived from `world` in this order, and the scanner comes last because it takes the
    // list and the sources.
    void start(std::shared_ptr<SimWorld> built) {
        world = std::move(built);
        platform = world->platform();
        version.emplace(world->version());
        // Sets a 0.25 messaging timeout on the system-wide Accessibility element before any reader
        // is made.
        platform.accessibility->setMessagingTimeout(platform.accessibility->createSystemWide(), 0.25f);
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        geometry = std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        identities = std::make_shared<AppIdentityCache>(platform.workspace, platform.processes,
                                                        platform.bundles, platform.fileSystem);
        MenuBarScanner::BarSources sources =
            MenuBarScanner::BarSources::over(platform, geometry, *version, world->ownPID());
        sources.identities = identities;
        // `ownChange` is read at each call, so a test may set or replace it after start. While it
        // is unset, the call gives no instant.
        sources.ownChangeInstant = [this] { return ownChange ? ownChange() : std::nullopt; };
        // Turns a stored default into text. An absent value gives "(missing)", the integer 1 gives
        // "1", a string gives itself, and any other value gives "?".
        sources.systemPreferenceValue = [this](const SystemItemUnits::VisibilityDefault& value) {
            std::optional<PropertyListValue> stored =
                world->domainValue(value.domain, value.key, value.byHost);
            if (!stored) {
                return std::string("(missing)");
            }
            if (auto number = stored->asInteger()) {
                return std::to_string(*number);
            }
            return stored->asString().value_or("?");
        };
        scanner = std::make_unique<MenuBarScanner>(platform.accessibility, list, sources);
    }
    // The result is dereferenced without a check, so `name` must be a process of the world.
    pid_t pid(const std::string& name) const { return *world->pidOf(name); }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::optional<OSVersionFlags> version;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<ScreenGeometry> geometry;
    std::shared_ptr<AppIdentityCache> identities;
    std::function<std::optional<Instant>()> ownChange;
    std::unique_ptr<MenuBarScanner> scanner;
};

}  // namespace ombrix::testing
