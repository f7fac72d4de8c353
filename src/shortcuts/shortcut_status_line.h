// Status lines: what the Shortcuts tab says under each shortcut, as a text, a symbol and a tint, from a
// registration of the hot-key centre or the panel shortcut's status.
//
// Pure functions of their inputs (the keyboard layout is read to write a combination). Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/hot_keys.h"
#include "platform/keyboard_layouts.h"
#include "render/color.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "ui/shape_style.h"

namespace ombrix {

struct StatusLine {
    std::string text;
    // An SF Symbols name.
    std::string symbol;
    ui::ShapeStyle tint;

    bool operator==(const StatusLine&) const = default;
};

// The tints beyond the label colours: the system's green, yellow, orange and red.
namespace StatusTint {
inline constexpr render::Color green{0.20, 0.78, 0.35, 1.0};
inline constexpr render::Color yellow{1.0, 0.8, 0.0, 1.0};
inline constexpr render::Color orange{1.0, 0.58, 0.0, 1.0};
inline constexpr render::Color red{1.0, 0.23, 0.19, 1.0};
}  // namespace StatusTint

// Another app holds the shortcut too.
std::string sharedShortcutText();
// macOS refused a registration with `status`.
StatusLine refusedStatusLine(OSStatus status);
// A registration of the hot-key centre; none: not registered.
StatusLine registrationStatusLine(const std::optional<HotKeyCenter::Registration>& registration);
// The panel shortcut's status; `effective` is what opens the panel after a fallback.
StatusLine panelStatusLine(const PanelShortcutController::Status& status, const KeyCombo& effective,
                           const KeyboardLayouts& layouts);
// The warning over a recorded panel combination that another app already holds.
std::string pendingWarningText(const KeyCombo& combo, const KeyboardLayouts& layouts);

}  // namespace ombrix
