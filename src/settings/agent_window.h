// AgentWindow: a window for an app without a main menu. Such an app has no menu items to carry the
// standard key equivalents, so the window gives itself ⌘W (close, as its close button does; Caps Lock
// and Fn ignored, any other modifier with ⌘ not) and hands the Edit shortcuts (⌘X, ⌘C, ⌘V, ⌘A, ⌘Z, ⇧⌘Z)
// to the application shell, which sends them to the text field being edited.
//
// Main thread. Owns its platform window; it answers the window's key equivalents until it goes away.
#pragma once

#include <memory>

#include "platform/event.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "settings/settings_outside.h"

namespace ombrix {

class AgentWindow {
public:
    // A window with its content at `contentRect` (Cocoa).
    AgentWindow(Windows& windows, const Rect& contentRect, uint64_t styleMask,
                std::shared_ptr<SettingsOutside> outside);
    ~AgentWindow();
    AgentWindow(const AgentWindow&) = delete;
    AgentWindow& operator=(const AgentWindow&) = delete;

    const std::shared_ptr<Window>& window() const { return window_; }
    // Whether the window handled `event` as a key equivalent.
    bool performKeyEquivalent(const Event& event);

private:
    std::shared_ptr<Window> window_;
    std::shared_ptr<SettingsOutside> outside_;
};

}  // namespace ombrix
