// The simulated window server's windows: one part of `SimModel`.
//
// Hands out window numbers (stable per window) and lists every window front to back: open menus,
// status windows, each display's menu bar window and desktop picture. Whether screen capture is allowed
// and the faults the window list shows to the platform's readers live here too. Everything here is
// guarded by the model's lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimWindowsModel {
public:
    // Window levels (CGWindowLevelForKey).
    static constexpr int kDesktopLevel = -2147483623;
    static constexpr int kMainMenuLevel = 24;
    static constexpr int kStatusLevel = 25;
    static constexpr int kPopUpMenuLevel = 101;
    static constexpr int kCursorLevel = 2147483630;

    // One key of the window list's entries left out or mistyped: in every entry, or in one window's.
    struct KeyFault {
        std::string key;
        SimWindowKeyFault fault = SimWindowKeyFault::missing;
        std::optional<SimWindowNumber> window;
    };

    explicit SimWindowsModel(SimModel& model) : model_(model) {}
    SimWindowsModel(const SimWindowsModel&) = delete;
    SimWindowsModel& operator=(const SimWindowsModel&) = delete;

    SimWindowNumber newWindowNumberLocked() { return nextWindowNumber_++; }
    std::vector<SimWindowView> windowsLocked() const;  // front to back

    // ======== State (guarded by the model's lock) ========
    bool screenCaptureAllowed = true;
    // How often the Screen Recording prompt was shown (only the first request while denied shows it).
    int screenCapturePromptCount = 0;
    SimWindowListFault listFault = SimWindowListFault::none;
    std::vector<KeyFault> keyFaults;

private:
    SimModel& model_;
    SimWindowNumber nextWindowNumber_ = 100;
};

}  // namespace ombrix
