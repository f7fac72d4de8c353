// The keyboard layouts of the simulated Mac and the key translation over them.
//
// The person chooses one layout at a time (the scenario's "keyboardLayout", `SimWorld::setKeyboardLayout`):
// - "us": the US layout, whose keys type what `SimKeyLayout` says;
// - "dvorak": the Dvorak layout, where the key left of J (code 4, H on US caps) types d;
// - "german": the German layout, with ß on the key right of 0 and z and y swapped;
// - "turkish": the Turkish Q layout, languages ["tr"], with ı on the I key and i beside L;
// - "controls": a layout without languages whose keys type control characters, spaces and tabs, besides
//   é and i, as some layouts made by hand do.
// A layout's data is its name as bytes; a translation of other data fails with -50 (paramErr), as
// `UCKeyTranslate` does with data that is no key layout. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard_layouts.h"

namespace ombrix {

class SimModel;

class SimKeyboardLayouts final : public KeyboardLayouts {
public:
    // What `LMGetKbdType` answers on the simulated Mac: an ANSI keyboard.
    static constexpr uint32_t kKeyboardType = 40;

    explicit SimKeyboardLayouts(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    // Whether `name` is one of the layouts above.
    static bool isLayout(const std::string& name);

    std::optional<KeyboardLayoutSource> currentLayout() const override;
    uint32_t keyboardType() const override { return kKeyboardType; }
    KeyTranslation translate(const Data& layoutData, uint16_t keyCode, uint16_t keyAction,
                             uint32_t modifierKeyState, uint32_t keyboardType, uint32_t options,
                             uint32_t maxLength) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
