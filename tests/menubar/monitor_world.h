// A menu session monitor over a simulated Mac, with every service its waits and window queries read.
#pragma once

#include <memory>

#include "menubar/menu_session_monitor.h"
#include "menubar/program_context.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix::testing {

struct MonitorWorld {
    std::shared_ptr<SimWorld> world;
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    std::shared_ptr<ScreenGeometry> geometry;
    std::shared_ptr<MenuSessionMonitor> monitor;

    explicit MonitorWorld(std::shared_ptr<SimWorld> w) : world(std::move(w)) {
        Platform platform = world->platform();
        geometry = std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        MenuSessionMonitor::WindowServices services(OSVersionFlags(world->version()));
        services.windowList = platform.windowList;
        services.workspace = platform.workspace;
        services.codeSignatures = platform.codeSignatures;
        services.geometry = geometry;
        services.program = program;
        services.ownPID = world->ownPID();
        monitor = std::make_shared<MenuSessionMonitor>(
            MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus}, services);
    }

    AnsweringApps apps() const { return monitor->answeringApps(); }
};

// The curated answering app of the Setapp launcher as a genuine copy (pid 915) and as a copy signed by
// another team (pid 916).
inline WorldBuilder withSetappCopies(WorldBuilder builder) {
    return builder
        .app(AppBuilder("com.setapp.DesktopClient", "Setapp")
                 .signedBy("com.setapp.DesktopClient", "MEHY5QF425")
                 .pid(915))
        .app(AppBuilder("com.setapp.DesktopClient", "Impostor")
                 .path("/Applications/Impostor.app")
                 .signedBy("com.setapp.DesktopClient", "OTHERTEAM1")
                 .pid(916));
}

}  // namespace ombrix::testing
