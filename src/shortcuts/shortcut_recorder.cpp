/*
 * `makeView` creates the recorder field once; `updateView` copies the current callbacks, name,
 * environment and shortcut into it on each update.
 */
#include "shortcuts/shortcut_recorder.h"

namespace ombrix {

std::shared_ptr<ui::CustomView> ShortcutRecorder::makeView(const ui::RepresentableContext&) const {
    return std::make_shared<ShortcutRecorderField>(services);
}

void ShortcutRecorder::updateView(ui::CustomView& view, const ui::RepresentableContext& context) const {
    // Relies on the view being the field `makeView` made.
    auto& field = static_cast<ShortcutRecorderField&>(view);
    field.onRecordingChange = onRecordingChange;
    field.onRecord = onRecord;
    field.onReset = onReset;
    field.onRefuse = onRefuse;
    field.accessibilityName = accessibilityName;
    if (context.environment != nullptr) {
        field.setEnvironment(*context.environment);
    }
    // The shortcut is set last, after the callbacks it may use.
    field.setShortcut(shortcut);
}

}  // namespace ombrix
