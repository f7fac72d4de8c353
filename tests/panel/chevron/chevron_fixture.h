// A simulated Mac with the chevron on it, a panel coordinator, preferences, a notification monitor and
// a hiding controller faked through the chevron's seam.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/preferences.h"
#include "menubar/program_context.h"
#include "notifications/notification_monitor.h"
#include "panel/chevron/chevron_hiding.h"
#include "panel/chevron/status_item_controller.h"
#include "panel/panel_coordinator.h"
#include "render/fixed_advance_text_measurer.h"
#include "runtime/observation.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// Each query returns the current value of its Observable, so a test changes what the chevron sees
// by calling set on it. The two user actions only count their calls, and noteUserChange ignores
// its reason.
class FakeHiding final : public ChevronHiding {
public:
    bool isApplying() const override { return applying.get(); }
    std::optional<Pause> pause() const override { return paused.get(); }
    std::string statusLine(bool /*namesSingleSystemItem*/) const override { return line.get(); }
    bool offersResume() const override { return resumable.get(); }
    int hiddenRunningAppCount() const override { return hiddenApps.get(); }
    int hiddenSystemItemCount() const override { return hiddenUnits.get(); }
    void pauseByUser() override { ++pausesByUser; }
    void resume() override { ++resumes; }
    void noteUserChange(const std::string& /*reason*/) override {}

    Observable<bool> applying{false};
    Observable<std::optional<Pause>> paused;
    // The default status line is what the menu tests expect as the state item's title.
    Observable<std::string> line{std::string("2 apps hidden")};
    Observable<bool> resumable{false};
    Observable<int> hiddenApps{2};
    Observable<int> hiddenUnits{0};
    int pausesByUser = 0;
    int resumes = 0;
};

// Holds everything one simulated world needs. The callbacks given to the chevron capture a raw
// pointer to this rig, so the rig must stay alive for as long as they can run.
struct ChevronRig {
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<StatusItemController> chevron;
    std::shared_ptr<PanelCoordinator> panel;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<NotificationMonitor> monitor;
    std::shared_ptr<FakeHiding> hiding;
    // One entry per settings request, nullopt when no tab was named; the chevron and the panel
    // both append here.
    std::vector<std::optional<std::string>> settingsTabs;
    int releases = 0;
    int cancelledOpenings = 0;

    // Dereferences the button, so it is only for rigs whose world gives the chevron one.
    StatusBarButton& button() const { return *chevron->button(); }
    // The first display's height, used to flip y between the two coordinate systems.
    double screenHeight() const { return world->screen().displays.front().bounds.height(); }
    // The chevron's window in window-server points.
    Rect frame() const {
        const Rect cocoa = *chevron->button()->windowFrame();
        // Flips y against the screen height: with a 900 point display and a window at minY 878 and
        // 22 high, maxY is 900, so the result starts at y 0.
        return Rect(cocoa.minX(), screenHeight() - cocoa.maxY(), cocoa.width(), cocoa.height());
    }
    Point centre() const { return frame().center(); }
    // Only for connected rigs, since panel is set only when makeRig connects.
    bool panelOpen() const { return panel->controller().isOpen(); }
};

// A single static measurer lets every rig's services keep a plain pointer to it that outlives each
// rig.
inline const render::FixedAdvanceTextMeasurer& fixedMeasurer() {
    static const render::FixedAdvanceTextMeasurer measurer;
    return measurer;
}

class ChevronTest : public WorldTest {
public:
    // A world of `major`, the chevron made and (unless told otherwise) connected.
    std::unique_ptr<ChevronRig> makeRig(int major, bool connect = true,
                                        const std::function<void(SimWorld&)>& before = {}) {
        auto rig = std::make_unique<ChevronRig>();
        // Each world gets its own numbered folder under the runtime's home, so several rigs in one
        // test never share files.
        rig->world = WorldBuilder().version(major).display(1440, 900).build(runtime().home() /
                                                                            std::to_string(++worlds_));
        // Runs after the world is built but before the chevron is made, so it can shape what the
        // chevron finds when it starts.
        if (before) {
            before(*rig->world);
        }
        rig->platform = rig->world->platform();
        // The callbacks capture the raw pointer: returning the unique_ptr moves the pointer, not
        // the rig, so the address stays valid.
        ChevronRig* raw = rig.get();
        ChevronServices services;
        services.measurer = &fixedMeasurer();
        services.showSettings = [raw](std::optional<std::string> tab) { raw->settingsTabs.push_back(tab); };
        services.releaseSharedMechanism = [raw] { ++raw->releases; };
        const OSVersionFlags flags = OSVersionFlags::of(*rig->platform.operatingSystem);
        rig->chevron = StatusItemController::make(rig->platform, flags, rig->program, services);
        // Lets the work queued while the chevron was made finish before it is connected or
        // inspected.
        runUntilIdle();
        if (connect) {
            PanelCoordinator::Services panelServices = PanelCoordinator::Services::of(
                rig->platform, OSVersionFlags::of(*rig->platform.operatingSystem));
            // The panel reuses the chevron's showSettings, so settingsTabs records requests from
            // both.
            panelServices.showSettings = services.showSettings;
            rig->panel = PanelCoordinator::make(rig->program, std::move(panelServices));
            rig->preferences = std::make_shared<Preferences>(rig->platform.standardDefaults, flags);
            rig->monitor = std::make_shared<NotificationMonitor>();
            rig->hiding = std::make_shared<FakeHiding>();
            ChevronEnvironment environment;
            environment.preferences = rig->preferences;
            environment.hiding = rig->hiding;
            environment.panel = rig->panel;
            environment.notifications = rig->monitor;
            environment.cancelOpening = [raw] { ++raw->cancelledOpenings; };
            // appIcon is copied when the rig is made, so a test must set it before calling
            // makeRig.
            environment.appIcon = appIcon;
            rig->chevron->connect(environment);
            runUntilIdle();
        }
        return rig;
    }

    void click(ChevronRig& rig, SimMouseButton button = SimMouseButton::left, uint64_t modifiers = 0) {
        // The modifiers hold only for this click and are cleared before the loop runs, so later
        // events see none.
        rig.world->setModifierFlags(modifiers);
        rig.world->click(rig.centre(), button);
        rig.world->setModifierFlags(0);
        runUntilIdle();
    }

    void present(ChevronRig& rig, NotificationMonitor::ChevronPresentation presentation) {
        rig.monitor->publish(std::move(presentation));
        runUntilIdle();
    }

    // The environment's app icons for the rigs made from now on; none leaves the chevron without them.
    std::function<std::optional<Image>(const std::string& ownerID)> appIcon;

private:
    int worlds_ = 0;
};

}  // namespace ombrix::testing
