// Global hot keys, as the Carbon Event Manager offers them: one application event handler for hot-key
// presses, and registrations of a key code with Carbon modifier bits under an id of the caller's choice.
//
// Main thread only. `installPressHandler` is `InstallEventHandler` on the application event target for
// the hot-key-pressed event; the handler is called on the main thread for every press of a key this
// process registered, with what `GetEventParameter` reads of the event's hot-key id, and returns the
// status the handler procedure returns. `registerHotKey` is `RegisterEventHotKey`: with the exclusive
// option it fails with `eventHotKeyExistsErr` when any application (this one included) already holds
// the combination; without it the registration shares the key, and another application may receive the
// press instead. `unregisterHotKey` is `UnregisterEventHotKey`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/four_char_code.h"

namespace ombrix {

using OSStatus = int32_t;

namespace HotKeyStatus {
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;
inline constexpr OSStatus eventHotKeyInvalidErr = -9879;
}  // namespace HotKeyStatus

// `RegisterEventHotKey`'s options: the key belongs to this application alone.
inline constexpr uint32_t kEventHotKeyExclusive = 1;

struct EventHotKeyID {
    uint32_t signature = 0;
    uint32_t id = 0;

    bool operator==(const EventHotKeyID&) const = default;
};

// What the handler reads of one press: the status of `GetEventParameter` and, when it is 0, the id.
struct HotKeyPress {
    OSStatus parameterStatus = HotKeyStatus::noErr;
    EventHotKeyID hotKeyID;
};

// An `EventHotKeyRef`: opaque, valid until unregistered.
using HotKeyRef = uint64_t;

struct HotKeyRegistrationResult {
    OSStatus status = HotKeyStatus::noErr;
    std::optional<HotKeyRef> ref;  // none when the call gave no reference
};

class HotKeys {
public:
    using PressHandler = std::function<OSStatus(const HotKeyPress&)>;

    virtual ~HotKeys() = default;
    virtual OSStatus installPressHandler(PressHandler handler) = 0;
    virtual HotKeyRegistrationResult registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id,
                                                    uint32_t options) = 0;
    virtual OSStatus unregisterHotKey(HotKeyRef ref) = 0;
};

}  // namespace ombrix
