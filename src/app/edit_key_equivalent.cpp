/*
 * Maps a key event to the name of an Edit action and sends it through the application. The
 * window-event overload first narrows its event to an EditKeyEvent.
 */
#include "app/edit_key_equivalent.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/application.h"
#include "platform/event.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Only these four flags are compared, so caps lock and the other flags never prevent a match.
constexpr uint64_t kComparedModifiers =
    ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kCommandActions{{
    {"x", "cut:"},
    {"c", "copy:"},
    {"v", "paste:"},
    {"a", "selectAll:"},
    {"z", "undo:"},
}};

}  // namespace

std::optional<std::string> editAction(const EditKeyEvent& event) {
    if (event.type != EditKeyEvent::kKeyDown || !event.charactersIgnoringModifiers) {
        return std::nullopt;
    }
    // Lowercasing lets ⇧⌘Z, whose characters may arrive as "Z", match "z".
    const std::string key = unicode::lowercased(*event.charactersIgnoringModifiers);
    const uint64_t modifiers = event.modifierFlags & kComparedModifiers;
    // The modifiers must equal exactly: ⌥⌘C also carries option and gives no action.
    if (modifiers == ModifierFlag::command) {
        for (const auto& [character, action] : kCommandActions) {
            if (key == character) {
                return std::string(action);
            }
        }
    } else if (modifiers == (ModifierFlag::shift | ModifierFlag::command) && key == "z") {
        return std::string("redo:");
    }
    return std::nullopt;
}

bool editKeyEquivalent(const EditKeyEvent& event, Application& application, const void* sender) {
    const std::optional<std::string> action = editAction(event);
    return action && application.sendAction(*action, sender);
}

bool editKeyEquivalent(const Event& event, Application& application, const void* sender) {
    EditKeyEvent key;
    // Any event type other than key up is read as key down.
    key.type = event.type == EventType::keyUp ? EditKeyEvent::kKeyUp : EditKeyEvent::kKeyDown;
    key.charactersIgnoringModifiers = event.charactersIgnoringModifiers;
    key.modifierFlags = event.modifierFlags;
    return editKeyEquivalent(key, application, sender);
}

}  // namespace ombrix
