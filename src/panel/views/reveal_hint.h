// RevealHint: the one floating caption of the program, a line of text just below a screen rectangle (the
// chevron, or an icon revealed for the person's click) for a while, also announced to VoiceOver.
//
// The opener asks the person through it to click an icon it revealed, the panel says through it why an
// open failed; the opener's holds and its cancel take it down early. A new hint replaces the text, place
// and timer of the one on screen.
//
// Owner and thread. The application environment makes one and keeps it for the life of the program; main
// thread only. The panel window is built on the first show and kept; nothing here ever destroys it.
//
// Guarantees.
// - The hint sits 6 pt below the rectangle, centred on it, and 8 pt inside the screen that holds the
//   rectangle's centre (else one it overlaps, else the main screen); when both margins bind, the right
//   one wins. It is never moved up or down to fit.
// - It fades in over 0.15 s only when it was not already on screen, and shows at once with Reduce Motion.
// - Every show is announced (high priority), also one that only updates a shown hint.
// - Only the newest show's timer takes the hint down; `dismiss` takes it down at once and is harmless
//   when nothing is shown.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "platform/announcements.h"
#include "platform/appearance.h"
#include "platform/screens.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "render/text_measurer.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/task.h"
#include "ui/hosting_view.h"

namespace ombrix {

class RevealHint : public std::enable_shared_from_this<RevealHint> {
public:
    struct Services {
        std::shared_ptr<Windows> windows;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<Appearance> appearance;          // none: Reduce Motion counts as off
        std::shared_ptr<Announcements> announcements;    // none: nothing is announced
        OSVersionFlags osVersion;                        // chooses the backdrop's material
        const render::TextMeasurer* measurer = nullptr;  // none: the measurer that matches the drawing
    };

    // The panel before its first show, and its look.
    static constexpr double kInitialWidth = 160;
    static constexpr double kInitialHeight = 24;
    static constexpr int kLevel = 25;
    // Joins all Spaces, transient, ignored by window cycling, beside full-screen apps.
    static constexpr uint64_t kCollectionBehavior = 329;
    static constexpr double kFontSize = 12;
    // The text's inset within the hint, horizontally and vertically.
    static constexpr double kTextInsetX = 12;
    static constexpr double kTextInsetY = 5;
    // Below the rectangle, and inside the screen's edges.
    static constexpr double kGap = 6;
    static constexpr double kScreenMargin = 8;
    static constexpr Duration kFadeIn = std::chrono::milliseconds(150);

    static std::shared_ptr<RevealHint> make(Services services);
    RevealHint(const RevealHint&) = delete;
    RevealHint& operator=(const RevealHint&) = delete;

    // Shows `text` (already localised) under `under` (Cocoa coordinates) for `duration`.
    void show(const std::string& text, Duration duration, const Rect& under);
    void dismiss();

    bool isVisible() const { return panel_ && panel_->isVisible(); }
    // The panel once built, for the report and tests.
    const std::shared_ptr<Window>& panel() const { return panel_; }

    // The screen the hint goes on: the first holding the rectangle's centre, else the first it overlaps,
    // else the main screen.
    static std::optional<Rect> screenFor(const Rect& under, const std::vector<Rect>& screens,
                                         const std::optional<Rect>& mainScreen);
    // The hint's frame for a hint of `size` under `under`, kept inside `screen` horizontally.
    static Rect placement(Size size, const Rect& under, const std::optional<Rect>& screen);

private:
    explicit RevealHint(Services services);
    void build();
    static Task<void> dismissAfter(std::weak_ptr<RevealHint> hint, Duration duration);

    Services services_;
    std::shared_ptr<Window> panel_;
    std::unique_ptr<ui::HostingView> label_;
    std::optional<TaskHandle> dismissTask_;
};

}  // namespace ombrix
