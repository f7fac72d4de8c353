// The controller over a divider whose recorded moves and pins and the visibility values the test sets,
// with bar readings published through the catalog as scans bring them.
#pragma once

#include <utility>

#include "controller_fixture.h"
#include "hiding/bar_drag_monitor.h"

namespace ombrix {

class SystemItemTest : public HidingControllerTest {
public:
    // The program the drag monitor records for; each `makeTracking` starts a new one.
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();

    // `applies` false: the mechanism cannot hide, so every pass pauses at once and asks for nothing more
    // (no apply, no scan after one), and each request shows in exactly one pass.
    void makeTracking(OSVersion version = {26, 6}, bool withDragMonitor = false, bool applies = false,
                      const WorldBuilder& builder = WorldBuilder().display(1000, 800)) {
        program = std::make_shared<ProgramContext>();
        make(version, builder);
        if (!applies) {
            mechanism->setProblem("the test's divider cannot hide");
        }
        moves.clear();
        pinned.clear();
        pinsForgotten = 0;
        toggle = "2";
        HidingController::Services services;
        services.mechanism = mechanism;
        services.ownPID = world->ownPID();
        if (withDragMonitor) {
            Platform platform = world->platform();
            services.barDrags =
                BarDragMonitor::make(BarDragMonitor::Services{platform.eventMonitors, platform.hidState,
                                                              platform.windows, program},
                                     ScreenGeometry(platform.displays, platform.screens, platform.statusBar),
                                     BarDragMonitor::Hooks{[](Point) { return false; }});
        }
        mechanism->takeUnitMovesWith = [this] { return std::exchange(moves, {}); };
        mechanism->pinnedKeysWith = [this] { return pinned; };
        mechanism->forgetPinsWith = [this] { ++pinsForgotten; };
        services.systemItemAccess.preferenceValue = [this](const SystemItemUnits::VisibilityDefault&) {
            return toggle;
        };
        controller =
            HidingController::make(catalog, preferences, known, running, nullptr, *osVersion, services);
        start();
        log.clear();
    }

    // One scan whose readings are these; an unstable first reading is read again after the catalog's
    // retry delay, which the scan waits out.
    void scan(std::vector<MenuBarSnapshot> script) {
        const bool retries = !script.empty() && !script.front().isStable;
        for (MenuBarSnapshot& reading : script) {
            readings->script.push_back(std::move(reading));
        }
        catalog->requestScan("test", false);
        if (retries) {
            advance(kUnstableScanTime);
        } else {
            runUntilIdle();
        }
    }
    static constexpr Duration kUnstableScanTime = std::chrono::milliseconds(600);
    void publish(const MenuBarSnapshot& reading) {
        scan(reading.isStable ? std::vector<MenuBarSnapshot>{reading}
                              : std::vector<MenuBarSnapshot>{reading, reading});
    }

    // A reading that shows these units through their windows.
    static MenuBarSnapshot units(std::set<std::string> shown, bool stable = true,
                                 std::vector<pid_t> unresponsive = {}) {
        MenuBarSnapshot snapshot = reading({}, stable);
        uint32_t window = 100;
        for (const std::string& unit : shown) {
            snapshot.unitWindowIDs[unit] = window++;
        }
        snapshot.unresponsivePIDs = std::move(unresponsive);
        return snapshot;
    }

    // How often a pass was asked for with `reason`.
    size_t asked(const std::string& reason) const {
        size_t count = 0;
        for (const std::string& pass : passes()) {
            size_t at = 0;
            while ((at = pass.find(reason, at)) != std::string::npos) {
                ++count;
                at += reason.size();
            }
        }
        return count;
    }
    // How many catalog scans ran for `reason`.
    size_t scansFor(const std::string& reason) const {
        const std::vector<std::string> lines = log.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("scan ") && line.find("(" + reason + ")") != std::string::npos;
        }));
    }
    pid_t controlCenterPID() const { return *world->pidOf("com.apple.controlcenter"); }

    std::vector<SystemItemUnits::Move> moves;
    std::set<std::string> pinned;
    int pinsForgotten = 0;
    std::string toggle = "2";
};

}  // namespace ombrix
