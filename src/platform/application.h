// The program's application object: its delegate, activation policy, termination, the modifier keys
// held at launch and the beep.
//
// Main thread only. The application holds its delegate weakly: the caller keeps the delegate alive.
// The delegate is called in the order macOS uses: did-finish-launching once the program is started;
// should-handle-reopen whenever the person opens the app again; on `terminate`, should-terminate and,
// when it answers `terminateNow`, will-terminate, the will-terminate notification's observers, and then
// the process ends. should-terminate-after-last-window-closed is asked when the last window closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/subscription.h"

namespace ombrix {

enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

enum class TerminateReply { cancel = 0, now = 1, later = 2 };

// Modifier flag bits as key events and `modifierFlags` carry them.
namespace ModifierFlag {
inline constexpr uint64_t capsLock = 0x10000;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t numericPad = 0x200000;
inline constexpr uint64_t help = 0x400000;
inline constexpr uint64_t function = 0x800000;
// The four a shortcut compares.
inline constexpr uint64_t deviceIndependentMask = 0x1E0000;
}  // namespace ModifierFlag

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::now; }
    virtual void applicationWillTerminate() {}
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    virtual bool applicationShouldHandleReopen(bool /*hasVisibleWindows*/) { return true; }
};

class Application {
public:
    virtual ~Application() = default;

    virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    // Asks the delegate and, when it agrees, ends the program after will-terminate.
    virtual void terminate() = 0;
    // The modifier keys held right now (`NSEvent.modifierFlags`); any thread.
    virtual uint64_t modifierFlags() const = 0;
    virtual void beep() = 0;
    // Asks to become the active app, cooperatively (`activate()`): the app comes forward unless the
    // person is busy in another app; an agent comes forward without taking the menu bar.
    virtual void activate() = 0;
    // Observers of the will-terminate notification, called after the delegate's will-terminate.
    virtual Subscription observeWillTerminate(std::function<void()> handler) = 0;
    // Observers of the did-become-active notification: the program became the active app. Main loop.
    // An application that never becomes active calls nobody.
    [[nodiscard]] virtual Subscription observeDidBecomeActive(std::function<void()> /*handler*/) {
        return Subscription();
    }
    // Sends an action message ("copy:", "undo:", ...) along the first responder chain (no target), from
    // `sender` (an identity, or null); true when a responder took it. `terminate` ends the process through
    // the exit hooks (`Processes::exit` with status 0) once will-terminate has run.
    virtual bool sendAction(const std::string& action, const void* sender) = 0;
    // Brings up the system's character palette (Emoji & Symbols) without a sender. What the person picks
    // there is inserted into the key window's first responder as committed text
    // (`Window::setInsertTextHandler`). An application without the palette does nothing.
    virtual void orderFrontCharacterPalette() {}
};

}  // namespace ombrix
