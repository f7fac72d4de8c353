#include "settings/agent_window.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/application.h"

namespace ombrix {

namespace {

// Of the modifiers a shortcut compares, Command alone.
bool onlyCommand(uint64_t flags) {
    return (flags & ModifierFlag::deviceIndependentMask) == ModifierFlag::command;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

AgentWindow::AgentWindow(Windows& windows, const Rect& contentRect, uint64_t styleMask,
                         std::shared_ptr<SettingsOutside> outside, ContentKeyEquivalent content)
    : window_(windows.makeWindow(contentRect, styleMask)),
      outside_(std::move(outside)),
      content_(std::move(content)) {
    window_->setKeyEquivalentHandler([this](const Event& event) { return performKeyEquivalent(event); });
}

AgentWindow::~AgentWindow() {
    window_->setKeyEquivalentHandler(nullptr);
}

bool AgentWindow::performKeyEquivalent(const Event& event) {
    // A focused view's own key equivalents come first (a shortcut recorder takes ⌘W as a combination);
    // the controls' shortcuts come after these, with the key.
    if (event.type != EventType::keyDown) {
        return false;
    }
    if (content_ && content_(event)) {
        return true;
    }
    if (onlyCommand(event.modifierFlags) && lowercased(event.charactersIgnoringModifiers) == "w") {
        window_->performClose();
        return true;
    }
    return outside_ && outside_->editKeyEquivalent(event);
}

}  // namespace ombrix
