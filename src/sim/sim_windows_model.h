// The simulated window server's windows: one part of `SimModel`.
//
// Hands out window numbers (stable per window) and lists every window front to back: open menus,
// status windows, each display's menu bar window and desktop picture. Whether screen capture is allowed
// and the faults the window list shows to the platform's readers live here too. Everything here is
// guarded by the model's lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "sim/sim_capture_switches.h"
#include "sim/sim_displays_model.h"
#include "sim/sim_status_items_model.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimWindowsModel {
public:
    // Window levels (CGWindowLevelForKey).
    static constexpr int kDesktopLevel = -2147483623;
    // The desktop picture's owners change with these versions: the window manager and the wallpaper
    // agent from 26, one more agent window off screen from 27.
    static constexpr int kWallpaperAgentMajor = 26;
    static constexpr int kOffScreenDesktopWindowMajor = 27;
    // The numbers of the desktop windows beyond each display's first, out of the way of every number the
    // window server hands out in order: `k` 0 the window manager's, 1 the agent's off screen.
    static constexpr SimWindowNumber extraDesktopWindowNumber(size_t display, int k) {
        return static_cast<SimWindowNumber>(0x7F000000u + display * 2 + static_cast<size_t>(k));
    }
    static constexpr int kMainMenuLevel = 24;
    // A faded bar window is listed at this alpha: shown to nobody.
    static constexpr double kFadedBarAlpha = 0.01;
    static constexpr int kStatusLevel = 25;
    static constexpr int kPopUpMenuLevel = 101;
    // Notification Center's panel floats over app windows, under the menu bar.
    static constexpr int kNotificationCenterLevel = 20;
    // The panel: this wide, this far from its display's right edge and from the menu bar and the bottom.
    static constexpr double kCenterWidth = 356;
    static constexpr double kCenterMargin = 6;
    static constexpr int kCursorLevel = 2147483630;
    // The system's alerts float over app windows at the modal panel level.
    static constexpr int kModalPanelLevel = 8;
    // What the system's privacy prompts ask for.
    static constexpr const char* kAccessibilityPrompt = "accessibility";
    static constexpr const char* kScreenRecordingPrompt = "screenRecording";

    // An alert the system shows in a window of its own, and what happens when the person answers it
    // (called under the lock, the alert already gone).
    struct Alert {
        SimWindowNumber number = 0;
        pid_t owner = 0;
        std::string ownerName;
        SimAlertView view;
        Rect frame;
        // The prompt record it answers, an index into `prompts`; none for other alerts.
        std::optional<size_t> prompt;
        std::function<void(SimModel&, const std::string&)> answered;
    };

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

    // Shows `alert` in front of the others on the main display; its number.
    SimWindowNumber showAlertLocked(Alert alert);
    // The system asks the person to grant the program `kind` of access ("accessibility",
    // "screenRecording") in an alert of its own, and records the prompt.
    void showPromptLocked(const std::string& kind);
    // Takes the alert down without an answer (its owner closed it).
    void closeAlertLocked(SimWindowNumber number);
    // The person clicks `button` in the front-most alert that has it; false when none has.
    bool answerAlertLocked(const std::string& button);
    // A press at `point`: the front-most alert there takes it (a button in it answers); false when no
    // alert lies there.
    bool alertMouseDownLocked(Point point);
    void answerLocked(size_t index, const std::string& button);

    // ======== State (guarded by the model's lock) ========
    bool screenCaptureAllowed = true;
    // How often the Screen Recording prompt was shown (only the first request while denied shows it).
    int screenCapturePromptCount = 0;
    SimScreenCaptureSwitches captureSwitches;
    // How often shareable content was fetched, and every screenshot asked for, oldest first.
    int contentFetches = 0;
    std::vector<SimScreenshotRecord> screenshots;
    SimWindowListFault listFault = SimWindowListFault::none;
    std::vector<KeyFault> keyFaults;
    // How long a newly drawn status item keeps sliding into its place; zero: it is in place at once.
    Duration newItemSettleDelay{0};
    // Every status item keeps moving, so no two readings of the bar agree.
    bool barNeverSettles = false;
    // Windows of other processes placed in front of every other window, front to back.
    std::vector<SimWindowView> placedWindows;
    // How long the bar keeps redrawing after the program changes the length of one of its own items:
    // every status item passes through in-between places over this time, then holds; zero: at once.
    Duration resizeSettleDelay{0};
    std::optional<Instant> lastOwnResizeAt;
    // The system's alerts on screen, back to front.
    std::vector<Alert> alerts;
    // Every privacy prompt the system showed for the program, oldest first.
    std::vector<SimPromptRecord> prompts;
    // The person's display settings in Accessibility, which the window server draws menus and materials
    // by.
    bool increasedContrast = false;
    bool reducedTransparency = false;
    // The person's accent colour, which the window server draws a window's selected toolbar item in.
    SimAccentColors accentColors = SimAppearance::kDefaultAccentColors;
    // The menu bar is hidden: no bar windows, every status window off screen.
    bool menuBarHidden = false;
    // The menu bar is hidden but its window stays listed, faded to alpha 0.01.
    bool menuBarFaded = false;
    // The bar is shown: neither hidden nor faded.
    bool isMenuBarShownLocked() const { return !menuBarHidden && !menuBarFaded; }
    // Every status item moves as in a bar that never settles until this instant, then holds where it
    // was; none: no such motion.
    std::optional<Instant> barMovesUntil;
    // Notification Center's panel while it is on screen: its window and bounds.
    struct CenterPanel {
        SimWindowNumber window = 0;
        Rect bounds;
    };
    std::optional<CenterPanel> centerPanel;
    // The panel slides in this long after the clock opened it and out this long after it was closed
    // (zero: at once); a newer toggle stops a slide under way.
    Duration centerOpenDelay{0};
    Duration centerCloseDelay{0};
    enum class CenterSlide { none, opening, closing };
    CenterSlide centerSlide = CenterSlide::none;
    uint64_t centerSlideGeneration = 0;
    // The clock takes no clicks (they are lost); "AXPress" still reaches it.
    bool clockIgnoresClicks = false;
    // How long the window server takes to answer a window list (zero: at once).
    Duration windowListReadTime{0};

    // How far the window server and the menu bar agent report a status item left of its place at this
    // moment, in points: a new item slides in over `newItemSettleDelay`, and a bar that never settles
    // (or moves until `barMovesUntil`) drifts and jumps back every second.
    double unsettledOffsetLocked(const SimStatusItemsModel::Item& item) const;

    // ---- Notification Center's panel
    // Notification Center's UI process; none when it does not run.
    std::optional<pid_t> centerPIDLocked() const;
    // Whether the panel is on screen or sliding in.
    bool centerShownOrOpeningLocked() const;
    // A click or "AXPress" on the clock of `display` (none: the main bar's): opens the panel there, or
    // closes it. While a restriction holds the bar back, the clock opens nothing.
    void clockPressedLocked(std::optional<uint32_t> display);
    // Closes the panel (or stops it sliding in).
    void closeCenterLocked();
    // The display whose clock lies at the point, on any bar the clock is drawn on.
    const SimDisplaysModel::Display* clockDisplayAtLocked(Point p) const;

private:
    void openCenterLocked(Rect bounds);
    void slideCenterLocked(Duration delay, std::optional<Rect> openAt);

    SimModel& model_;
    SimWindowNumber nextWindowNumber_ = 100;
};

}  // namespace ombrix
