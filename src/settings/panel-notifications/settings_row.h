// A labelled settings row of the Panel tab: the title at the leading edge and the control at the
// trailing edge. The control carries the title for accessibility, so the row's own title text is hidden
// from it and an assistive app meets the title once, on the control.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/binding.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/toggle.h"
#include "ui/view.h"

namespace ombrix {

inline ui::View settingsRow(std::string title, ui::View control) {
    return ui::hstack({ui::text(std::move(title)).accessibilityHidden(), ui::spacer(), std::move(control)});
}

// A labelled row whose control is a switch showing `isOn`; a flip calls `set` with the new value.
inline ui::View settingsSwitchRow(const std::string& title, bool isOn, std::function<void(bool)> set) {
    return settingsRow(title,
                       ui::toggle(ui::View(), ui::Binding<bool>([isOn] { return isOn; }, std::move(set)))
                           .environment(ui::toggleStyleKey, ui::ToggleStyle::switchStyle)
                           .accessibilityLabel(title));
}

}  // namespace ombrix
