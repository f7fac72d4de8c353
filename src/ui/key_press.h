// Keys as views see them, and the shortcuts that run a control from the keyboard.
//
// A key press carries the key code, the characters it types with and without its modifiers (Shift
// still applied to the latter), its modifier flags (`ModifierFlag`, platform/application.h; a hosting
// view passes Shift, Control, Option and Command, and `deviceIndependentModifiers` leaves out the
// device's own bits of an event's raw flags) and the event's time in seconds of the event clock, which
// type-select counts. A shortcut names one character as
// `charactersIgnoringModifiers` reports it
// ("\r" Return, "\x1B" Escape, "s") and exactly the modifiers held with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/application.h"

namespace ombrix::ui {

// The modifier bits that do not depend on the keyboard (AppKit's device-independent mask): the bits
// below it tell left from right keys and vary by device.
inline constexpr uint64_t kDeviceIndependentModifierMask = 0xFFFF0000;

// The keys AppKit names as an event's special key: the arrows, Tab and Back Tab, Home, End, the page
// keys, Return, Enter and newline.
enum class SpecialKey {
    leftArrow,
    rightArrow,
    upArrow,
    downArrow,
    tab,
    backTab,
    home,
    end,
    pageUp,
    pageDown,
    carriageReturn,
    enter,
    newline,
};

struct KeyPress {
    uint16_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    uint64_t modifiers = 0;
    bool isRepeat = false;
    // Seconds on the event clock.
    double timestamp = 0;

    uint64_t deviceIndependentModifiers() const { return modifiers & kDeviceIndependentModifierMask; }
    // The special key the press is, by its characters (the function-key characters of the arrows and
    // page keys, Tab, Back Tab, Return, Enter, newline) or, without them, by its key code.
    std::optional<SpecialKey> specialKey() const;

    bool operator==(const KeyPress&) const = default;
};

enum class KeyPressResult { handled, ignored };

// Keys the view layer itself acts on.
namespace KeyCode {
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t space = 49;
inline constexpr uint16_t tab = 48;
inline constexpr uint16_t escape = 53;
// The keys a text field edits and moves with.
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t deleteKey = 51;
inline constexpr uint16_t forwardDelete = 117;
inline constexpr uint16_t home = 115;
inline constexpr uint16_t end = 119;
inline constexpr uint16_t pageUp = 116;
inline constexpr uint16_t pageDown = 121;
inline constexpr uint16_t leftArrow = 123;
inline constexpr uint16_t rightArrow = 124;
inline constexpr uint16_t downArrow = 125;
inline constexpr uint16_t upArrow = 126;
}  // namespace KeyCode

struct KeyboardShortcut {
    std::string key;
    uint64_t modifiers = ModifierFlag::command;

    // Return: the default button of a window.
    static KeyboardShortcut defaultAction() { return {"\r", 0}; }
    // Escape: the cancel button.
    static KeyboardShortcut cancelAction() { return {"\x1B", 0}; }

    // Compared as a menu compares its key equivalents (platform/menu.h): letters without case, an
    // upper-case key implying Shift, and exactly the four modifiers a shortcut compares.
    bool matches(const KeyPress& press) const;

    bool operator==(const KeyboardShortcut&) const = default;
};

}  // namespace ombrix::ui
