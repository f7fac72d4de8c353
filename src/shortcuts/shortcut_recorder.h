// ShortcutRecorder: a view value that hosts one `ShortcutRecorderField` in a view tree.
//
// The first render makes the field; every render copies the four callbacks and the accessibility name
// into it and sets its shortcut, which resizes and redraws the cap (and tells assistive apps) only when
// the shortcut really changed. The field lives as long as the view stays at its place; when the view
// leaves the tree a recording under way ends as if the field had left its window.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/shortcut_choice.h"
#include "shortcuts/key_combo.h"
#include "shortcuts/shortcut_recorder_field.h"
#include "ui/view_representable.h"

namespace ombrix {

struct ShortcutRecorder final : ui::ViewRepresentable {
    std::optional<KeyCombo> shortcut;
    std::function<void(bool)> onRecordingChange;
    std::function<void(StoredShortcut)> onRecord;
    std::function<void()> onReset;
    std::function<void(std::string)> onRefuse;
    std::string accessibilityName;
    ShortcutRecorderField::Services services;

    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;
};

}  // namespace ombrix
