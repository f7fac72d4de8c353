// AgentWindow: a window for an app without a main menu. Such an app has no menu items to carry the
// standard key equivalents, so the window gives itself ⌘W (close, as its close button does; Caps Lock
// and Fn ignored, any other modifier with ⌘ not) and hands the Edit shortcuts (⌘X, ⌘C, ⌘V, ⌘A, ⌘Z, ⇧⌘Z)
// to the application shell, which sends them to the text field being edited. The content's own key
// equivalents (a focused view that records keys) come first, as a window's views come before its menu.
//
// Main thread. Owns its platform window; it answers the window's key equivalents until it goes away.
#pragma once

#include <functional>
#include <memory>

#include "platform/event.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "settings/settings_outside.h"

namespace ombrix {

class AgentWindow {
public:
    using ContentKeyEquivalent = std::function<bool(const Event&)>;

    // A window with its content at `contentRect` (Cocoa); `content` is offered each key equivalent first.
    AgentWindow(Windows& windows, const Rect& contentRect, uint64_t styleMask,
                std::shared_ptr<SettingsOutside> outside, ContentKeyEquivalent content = nullptr);
    ~AgentWindow();
    AgentWindow(const AgentWindow&) = delete;
    AgentWindow& operator=(const AgentWindow&) = delete;

    const std::shared_ptr<Window>& window() const { return window_; }
    // Whether the window handled `event` as a key equivalent.
    bool performKeyEquivalent(const Event& event);

private:
    std::shared_ptr<Window> window_;
    std::shared_ptr<SettingsOutside> outside_;
    ContentKeyEquivalent content_;
};

}  // namespace ombrix
