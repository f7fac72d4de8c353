// The system's own global shortcuts (screenshots, Spotlight, Mission Control, input sources, ...), as
// the Carbon `CopySymbolicHotKeys` lists them: a status and, on success, an array of dictionaries with
// "kHISymbolicHotKeyEnabled", "kHISymbolicHotKeyCode" and "kHISymbolicHotKeyModifiers" (Carbon modifier
// bits, with Fn as 0x20000). What comes back is read as given: the caller checks every kind. Main thread.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/property_list.h"

namespace ombrix {

using OSStatus = int32_t;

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
};

}  // namespace ombrix
