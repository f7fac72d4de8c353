// OverflowPanelController: shows and closes the one panel under the chevron.
//
// Main thread. This is the controller's phase machine without its window: `show` makes it open at
// once, `close` starts the 0.12 s fade-out (the phase is `closing` meanwhile) and tells the close
// observers right away; a show during the fade bumps the generation, so the stale fade end changes
// nothing. Other parts read only `isOpen` and close it with a reason. Observers are called on the
// executor they registered with until their subscription ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/main_loop.h"
#include "runtime/subscription.h"

namespace ombrix {

class OverflowPanelController {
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

    static constexpr Duration kFadeOut = seconds(0.12);

    // The raw value a close logs: the case's name.
    static std::string_view rawValue(CloseReason reason);

    OverflowPanelController() = default;
    ~OverflowPanelController() { fade_.cancel(); }
    OverflowPanelController(const OverflowPanelController&) = delete;
    OverflowPanelController& operator=(const OverflowPanelController&) = delete;

    // Shows the panel under `anchor` (screen coordinates) at `size`, or re-places an open one.
    void show(bool byKeyboard, const Rect& anchor, const Size& size);
    // Closes an open panel; nothing otherwise.
    void close(CloseReason reason);

    Phase phase() const { return phase_; }
    bool isOpen() const { return phase_ == Phase::open; }
    int64_t generation() const { return generation_; }
    std::optional<Rect> anchor() const { return anchor_; }

    // Told of every close, once per close, right after the fade starts.
    [[nodiscard]] Subscription addCloseObserver(std::function<void(CloseReason)> observer,
                                                Executor executor = Executor::mainLoop());
    // Told on every show, before the panel is framed.
    [[nodiscard]] Subscription addShowObserver(std::function<void(bool byKeyboard)> observer,
                                               Executor executor = Executor::mainLoop());

private:
    Phase phase_ = Phase::hidden;
    int64_t generation_ = 0;
    std::optional<Rect> anchor_;
    TimerHandle fade_;
    HandlerList<void(CloseReason)> closeObservers_;
    HandlerList<void(bool byKeyboard)> showObservers_;
};

}  // namespace ombrix
