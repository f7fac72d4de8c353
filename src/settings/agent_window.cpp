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
                         std::shared_ptr<SettingsOutside> outside)
    : window_(windows.makeWindow(contentRect, styleMask)), outside_(std::move(outside)) {
    window_->setKeyEquivalentHandler([this](const Event& event) { return performKeyEquivalent(event); });
}

AgentWindow::~AgentWindow() {
    window_->setKeyEquivalentHandler(nullptr);
}

bool AgentWindow::performKeyEquivalent(const Event& event) {
    // The window itself answers no key equivalent of its own before these: its content's shortcuts come
    // after, with the key.
    if (event.type != EventType::keyDown) {
        return false;
    }
    if (onlyCommand(event.modifierFlags) && lowercased(event.charactersIgnoringModifiers) == "w") {
        window_->performClose();
        return true;
    }
    return outside_ && outside_->editKeyEquivalent(event);
}

}  // namespace ombrix
