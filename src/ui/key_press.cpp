#include "ui/key_press.h"

#include "platform/menu.h"

namespace ombrix::ui {

bool KeyboardShortcut::matches(const KeyPress& press) const {
    return isKeyEquivalent(key, modifiers, press.charactersIgnoringModifiers, press.modifiers);
}

}  // namespace ombrix::ui
