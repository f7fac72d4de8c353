// The current keyboard layout, as Text Input Sources and the Unicode key translation offer it: the text
// a key types on the layout the person chose, for showing a key by its own name.
//
// `currentLayout` is `TISCopyCurrentKeyboardLayoutInputSource` read for its unicode key layout data and
// its languages property; none when there is no current layout. `keyboardType` is `LMGetKbdType`.
// `translate` is `UCKeyTranslate` over the layout's data: the UTF-16 units the key gives for the key
// action, modifier state and keyboard type, at most `maxLength` of them, with a status that is 0 on
// success. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/property_list.h"

namespace ombrix {

using OSStatus = int32_t;

// `UCKeyTranslate`'s key actions and options, as the system passes them.
namespace KeyTranslate {
inline constexpr uint16_t actionDisplay = 3;
inline constexpr uint32_t noDeadKeys = 1;
}  // namespace KeyTranslate

struct KeyboardLayoutSource {
    // The unicode key layout data; none when the source has none, and it may be empty.
    std::optional<Data> layoutData;
    // The languages property, as the source gives it (a list of language identifiers); none when absent.
    std::optional<PropertyListValue> languages;
};

struct KeyTranslation {
    OSStatus status = 0;
    std::u16string text;
};

class KeyboardLayouts {
public:
    virtual ~KeyboardLayouts() = default;
    virtual std::optional<KeyboardLayoutSource> currentLayout() const = 0;
    virtual uint32_t keyboardType() const = 0;
    virtual KeyTranslation translate(const Data& layoutData, uint16_t keyCode, uint16_t keyAction,
                                     uint32_t modifierKeyState, uint32_t keyboardType, uint32_t options,
                                     uint32_t maxLength) const = 0;
};

}  // namespace ombrix
