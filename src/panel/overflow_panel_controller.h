// OverflowPanelController: shows, places and closes the one panel window under the chevron.
//
// Main thread. Created by the panel coordinator, which it outlives never; it owns the panel window for
// the life of the program and reuses it for every opening (ordered out on close, never released).
//
// Phases: `show` makes the panel open at once, fading it in over 0.16 s while it slides 4 pt down (only
// fades with Reduce Motion); `close` starts the 0.12 s fade-out (phase `closing`) and tells the close
// observers right away. Every show and close bumps the generation, and an animation completion acts
// only while the generation it captured is current, so a show during the fade-out keeps the panel on
// screen. A show of an open panel re-frames it and tells the show observers again, nothing more.
//
// While open the controller watches clicks anywhere, keys and the scroll wheel in the panel, Space and
// screen changes, other regular apps coming to the front and the panel losing key status, and turns each
// into a question to its owner (`Owner`, held weakly: a gone owner answers the defaults) or a close with a
// `CloseReason`. It knows nothing of cells, search or themes. It is always owned by a `std::shared_ptr`;
// its handlers hold it weakly and do nothing once it is gone or not open.
//
// `PageSwipeTracker`, the panel model's state for turning classic wheel notches into page turns, is
// declared here too.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "panel/overflow_panel.h"
#include "platform/appearance.h"
#include "platform/event.h"
#include "platform/event_monitors.h"
#include "platform/screens.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/subscription.h"

namespace ombrix {

class ScreenGeometry;

// The first displayed frame after a show: a display link on the panel window that fires once, with the
// frame's target timestamp, and is then dropped. Stopping it (or dropping it) before then fires nothing.
class FirstFrameSignal {
public:
    FirstFrameSignal(Window& window, std::function<void(double targetTimestamp)> fired);
    FirstFrameSignal(const FirstFrameSignal&) = delete;
    FirstFrameSignal& operator=(const FirstFrameSignal&) = delete;

    void stop() { link_.cancel(); }
    bool isRunning() const { return link_.isActive(); }

private:
    Subscription link_;
};

// Classic wheel notches turning pages: at most one turn per cooldown; precise (trackpad) scrolling is
// left to the scroll view.
struct PageSwipeTracker {
    enum class Turn { none, next, previous };

    double threshold = 30;
    double wheelCooldown = 0.3;
    double travel = 0;
    bool hasTurned = false;
    std::optional<double> lastWheelTurn;

    // Whether the event was handled, and the page turn it asks for. `horizontalPages`: pages lie side by
    // side.
    struct Outcome {
        bool handled = false;
        Turn turn = Turn::none;
        bool operator==(const Outcome&) const = default;
    };
    Outcome handle(const Event& event, bool horizontalPages);
};

class OverflowPanelController : public std::enable_shared_from_this<OverflowPanelController> {
public:
    enum class CloseReason {
        outsideClick,
        chevron,
        escape,
        activatedCell,
        spaceChanged,
        screenChanged,
        otherMenu,
        programmatic
    };
    enum class Phase { hidden, open, closing };

    // Where the panel goes, AppKit screen coordinates.
    struct Placement {
        Rect anchor;
        double barBottomY = 0;
        Rect visibleFrame;
        Size size;
        bool operator==(const Placement&) const = default;
    };

    // The chevron button's window, for telling clicks on the chevron from others.
    struct ChevronWindow {
        WindowNumber number = 0;
        Rect frame;
    };

    // What the owner decides. Every answer has a default, which is also the answer of a gone owner.
    class Owner {
    public:
        virtual ~Owner() = default;
        // A key of the panel; true swallows it.
        virtual bool onKey(const Event& /*event*/) { return false; }
        // The first go at Escape; true keeps the panel open.
        virtual bool onEscape() { return false; }
        // A key arrived while a text field of the panel composes input.
        virtual void onComposingKey(const Event& /*event*/) {}
        // Whether a text field of the panel holds marked text now.
        virtual bool isComposing() { return false; }
        virtual bool onScrollWheel(const Event& /*event*/) { return false; }
        virtual std::optional<ChevronWindow> chevronWindow() { return std::nullopt; }
        virtual bool keepsOpenOnResignKey() { return false; }
        // A mouse-down in the panel; true swallows it.
        virtual bool onPanelMouseDown(const Event& /*event*/) { return false; }
    };

    struct Services {
        std::shared_ptr<Windows> windows;
        std::shared_ptr<EventMonitors> eventMonitors;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Screens> screens;
        // May be none: nothing reduces motion.
        std::shared_ptr<Appearance> appearance;
        std::shared_ptr<const ScreenGeometry> geometry;
        pid_t ownPID = 0;
    };

    static constexpr Duration kFadeIn = seconds(0.16);
    static constexpr Duration kFadeOut = seconds(0.12);
    // The panel slides this far down while it fades in.
    static constexpr double kSlide = 4;
    // It hangs this far under the menu bar and keeps this far from the visible frame's edges.
    static constexpr double kGapBelowBar = 6;
    static constexpr double kMargin = 8;
    // Losing key status or another menu starting this soon after a show leaves the panel open.
    static constexpr Duration kShowGrace = seconds(0.25);

    // The raw value a close logs: the case's name.
    static std::string_view rawValue(CloseReason reason);
    // Where the panel stands for a placement: centred under the anchor, 6 pt under the bar, 8 pt clear of
    // the visible frame's sides and bottom, cut to the room there is.
    static Rect panelFrame(const Placement& placement);

    OverflowPanelController(Services services, std::unique_ptr<OverflowPanel> panel,
                            std::weak_ptr<Owner> owner);
    ~OverflowPanelController();
    OverflowPanelController(const OverflowPanelController&) = delete;
    OverflowPanelController& operator=(const OverflowPanelController&) = delete;

    OverflowPanel& panel() { return *panel_; }
    const OverflowPanel& panel() const { return *panel_; }

    // Shows the panel on `screen` under `anchor` at content `size`, or re-places an open one.
    void show(const ScreenInfo& screen, bool byKeyboard, const Rect& anchor, const Size& size);
    // Closes an open panel; nothing otherwise.
    void close(CloseReason reason);
    // Another app's menu began tracking.
    void menuTrackingBegan();

    Phase phase() const { return phase_; }
    bool isOpen() const { return phase_ == Phase::open; }
    int64_t generation() const { return generation_; }
    const std::optional<Placement>& placement() const { return placement_; }
    // The owner changes the size of an open or closed panel here, then re-frames it (`reframe`).
    void setPlacementSize(Size size);
    // Sets the open panel's frame from the placement when it differs; whether it changed.
    bool reframe();
    const std::optional<Instant>& shownAt() const { return shownAt_; }
    const std::optional<double>& lastShowLatency() const { return lastShowLatency_; }
    bool isProbingFirstFrame() const { return firstFrame_ && firstFrame_->isRunning(); }

    // Told of every close, once per close, right after the fade starts.
    [[nodiscard]] Subscription addCloseObserver(std::function<void(CloseReason)> observer,
                                                Executor executor = Executor::mainLoop());
    // Told on every show, before the panel is framed; may change the placement's size.
    [[nodiscard]] Subscription addShowObserver(std::function<void(bool byKeyboard)> observer,
                                               Executor executor = Executor::mainLoop());

private:
    void installMonitors();
    void removeMonitors();
    void startFirstFrameProbe(double t0, double t1, bool byKeyboard);
    void globalMouseDown(const Event& event);
    bool localMouseDown(const Event& event);
    bool key(const Event& event);
    void resignedKey();
    bool reduceMotion() const;
    double mediaTime() const;
    std::shared_ptr<Owner> owner() const { return owner_.lock(); }

    Services services_;
    std::unique_ptr<OverflowPanel> panel_;
    std::weak_ptr<Owner> owner_;
    Phase phase_ = Phase::hidden;
    int64_t generation_ = 0;
    std::optional<Placement> placement_;
    std::optional<Instant> shownAt_;
    std::optional<double> lastShowLatency_;
    std::vector<Subscription> monitors_;
    std::unique_ptr<FirstFrameSignal> firstFrame_;
    HandlerList<void(CloseReason)> closeObservers_;
    HandlerList<void(bool byKeyboard)> showObservers_;
    Logger log_{"com.velmorn.ombrix", "panel"};
};

}  // namespace ombrix
