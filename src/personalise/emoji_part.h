// EmojiPart: the sub-editor under the icon tiles while Emoji is chosen. The emoji well (the one-character
// `EmojiField` in a 48-point well) beside a caption and an "Emoji & Symbols…" button, which gives the
// field the keyboard and brings up the system's character palette; a pick there goes into the field like
// a typed character. With the field gone, or in no window, the button only beeps.
//
// A value rebuilt from the observed model on every render; main thread. It keeps no state.
#pragma once

#include <memory>

#include "personalise/app_editor_model.h"
#include "ui/view.h"

namespace ombrix {

struct EmojiPart {
    static constexpr double kSpacing = 10;
    static constexpr double kColumnSpacing = 6;

    std::shared_ptr<AppEditorModel> model;

    // The button's action.
    static void openCharacterPalette(AppEditorModel& model);

    ui::View body() const;
};

}  // namespace ombrix
