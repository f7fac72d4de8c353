// The system's own global shortcuts (screenshots, Spotlight, Mission Control, input sources, ...), as
// the Carbon `CopySymbolicHotKeys` lists them: a status and, on success, an array of dictionaries with
// "kHISymbolicHotKeyEnabled", "kHISymbolicHotKeyCode" and "kHISymbolicHotKeyModifiers" (Carbon modifier
// bits, with Fn as 0x20000). What comes back is read as given: the caller checks every kind.
//
// `PushSymbolicHotKeyMode` switches the system's shortcuts off (mode 2 keeps only universal access's),
// and with them every app's global hot keys, so that their keys reach the focused field: a field that
// records a new shortcut pushes it while it records and pops it with the token it got, exactly once.
// macOS pops what a process pushed when the process ends. Main thread.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/property_list.h"

namespace ombrix {

using OSStatus = int32_t;

// `kHIHotKeyModeAllDisabledExceptUniversalAccess`.
inline constexpr uint32_t kSymbolicHotKeyModeAllDisabledExceptUniversalAccess = 2;
// What `PushSymbolicHotKeyMode` hands back, to pop that push again.
using SymbolicHotKeyModeToken = uint64_t;

struct SymbolicHotKeysResult {
    OSStatus status = 0;
    // None when the call gave no array back.
    std::optional<PropertyListValue> hotKeys;
};

class SymbolicHotKeys {
public:
    // The dictionary keys of one entry.
    static constexpr const char* kEnabledKey = "kHISymbolicHotKeyEnabled";
    static constexpr const char* kCodeKey = "kHISymbolicHotKeyCode";
    static constexpr const char* kModifiersKey = "kHISymbolicHotKeyModifiers";

    virtual ~SymbolicHotKeys() = default;
    virtual SymbolicHotKeysResult copySymbolicHotKeys() const = 0;
    virtual SymbolicHotKeyModeToken pushSymbolicHotKeyMode(uint32_t mode) = 0;
    // Pops the push of `token`; a token already popped (or never handed out) changes nothing.
    virtual void popSymbolicHotKeyMode(SymbolicHotKeyModeToken token) = 0;
};

}  // namespace ombrix
