// The Edit shortcuts for the windows of an app without a main menu: ⌘X, ⌘C, ⌘V, ⌘A, ⌘Z and ⇧⌘Z become
// the actions "cut:", "copy:", "paste:", "selectAll:", "undo:" and "redo:", sent along the first
// responder chain. Windows call it from their key-equivalent handling. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix {

class Application;
struct Event;

// The parts of a key event the Edit shortcuts read.
struct EditKeyEvent {
    static constexpr int kKeyDown = 10;
    static constexpr int kKeyUp = 11;

    int type = kKeyDown;
    std::optional<std::string> charactersIgnoringModifiers;
    uint64_t modifierFlags = 0;
};

// The action an event stands for, none when it is not an Edit shortcut. Only shift, control, option
// and command are compared; caps lock, function, numeric pad and help are ignored.
std::optional<std::string> editAction(const EditKeyEvent& event);

// Sends the event's action from `sender` and returns whether a responder took it; false when the event
// is no Edit shortcut.
bool editKeyEquivalent(const EditKeyEvent& event, Application& application, const void* sender);
// The same for a window's key event.
bool editKeyEquivalent(const Event& event, Application& application, const void* sender);

}  // namespace ombrix
