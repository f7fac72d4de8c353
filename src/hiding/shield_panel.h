// ShieldPanel: the tiny, nearly transparent panel of the program's own that a direct move raises over
// the menu bar where its session-tap copies land (see direct_shield.h).
//
// Main thread. A non-activating, buffered panel one level above the status windows, without shadow,
// taking mouse events, staying when the program deactivates, on every Space, never key. Its picture is
// black at alpha 0.004, so it takes presses while nothing shows. Every event that reaches it goes to
// `sendEvent`, which hands the program's own tagged left-mouse-downs to the arrival handler and swallows
// every press, the person's too. The panel is made once and kept for the life of the process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event.h"
#include "platform/window.h"
#include "platform/windows.h"

namespace ombrix {

class ShieldPanel {
public:
    // Can join all Spaces, stationary, ignores cycling, full-screen auxiliary.
    static constexpr uint64_t kCollectionBehavior = 337;
    static constexpr double kBackgroundAlpha = 0.004;

    // `onOwnPress` gets the timestamp (uptime nanoseconds) of each tagged left-mouse-down that reaches
    // the panel.
    ShieldPanel(Windows& windows, std::function<void(uint64_t)> onOwnPress);
    ShieldPanel(const ShieldPanel&) = delete;
    ShieldPanel& operator=(const ShieldPanel&) = delete;

    Window& window() { return *window_; }
    const Window& window() const { return *window_; }
    void sendEvent(const Event& event);

private:
    std::shared_ptr<Window> window_;
    std::function<void(uint64_t)> onOwnPress_;
};

}  // namespace ombrix
