// AppEditorView: the whole content of the name and icon editor popover, one 372-point column. At the
// top a preview of the picture the panel draws for the app beside the name field (its placeholder the
// app's own name), then the "Icon" tiles with their caption, the sub-editor of the chosen tile, a note
// when the app shows several icons, and a footer with "Reset Name and Icon" and "Done".
//
// A value over one `AppEditorModel`, rebuilt from the observed model on every render; main thread. It
// keeps only focus state of its own, which starts unset each time the popover opens. The preview and
// the caption follow what is stored, never a tile still waiting for its value. The name field never
// keeps more than 40 characters: an edit past the limit keeps what fits, beeps once and has VoiceOver
// say the limit. Return does what Done does (the name is stored, then the popover's close); Escape puts
// back the name the field had when it last took the keyboard and closes. The view never closes the
// popover itself: both go through the model's close action.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "personalise/app_editor_model.h"
#include "platform/announcements.h"
#include "runtime/geometry.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct AppEditorView {
    static constexpr double kWidth = 372;
    static constexpr double kInset = 16;
    static constexpr double kRowSpacing = 12;
    static constexpr double kHeaderSpacing = 12;
    static constexpr double kNameSpacing = 4;
    static constexpr double kIconSpacing = 6;
    static constexpr double kFooterSpacing = 8;
    static constexpr double kFooterMinSpace = 8;
    static constexpr double kPreviewSide = 44;
    static constexpr double kPreviewCornerRadius = 10;
    static constexpr double kPreviewFillOpacity = 0.05;
    static constexpr double kPreviewBorderWidth = 0.5;
    static constexpr double kLabelFontSize = 11;
    // The preview's picture fits this box and is enlarged at most twice.
    static constexpr double kPreviewPointSize = 28;
    static constexpr double kPreviewMaxWidth = 36;
    static constexpr double kPreviewMaxHeight = 28;
    static constexpr double kPreviewMaxScale = 2;
    // The note about several icons shows from this many.
    static constexpr int64_t kMultiIconMinimum = 2;

    std::shared_ptr<AppEditorModel> model;
    // VoiceOver's announcer; none says nothing.
    std::shared_ptr<Announcements> announcements;
    // Whether the system's Full Keyboard Access is on, read as the view comes on screen.
    std::function<bool()> fullKeyboardAccess;

    ui::FocusState<bool> isNameFocused{false};
    ui::FocusState<std::optional<IconTile>> focusedTile{std::nullopt};
    ui::State<bool> isStripAccessibilityFocused{false};

    // The size the preview draws a picture of `size` points at: within 36 × 28, at most twice its size;
    // 28 × 28 for a size that is not a positive number.
    static Size previewSize(Size size);
    // The note under the sub-editor for an app with several icons; none when it does not show.
    static std::optional<std::string> multiIconNote(const AppEditorModel& model);
    // "Reset Name and Icon" acts only while a name or a picture is stored.
    static bool canReset(const AppEditorModel& model);
    // The picture the panel draws from the stored choice, at the preview's point size.
    static EditorPicture previewPicture(const AppEditorModel& model);

    // The name field's edit: what fits of `typed` is kept; an edit past the limit beeps once and has
    // VoiceOver say the limit.
    static void setName(AppEditorModel& model, std::string typed, Announcements* announcements);
    // Return and Done.
    static void finish(AppEditorModel& model);
    // Escape.
    static void cancel(AppEditorModel& model);

    ui::View body() const;
};

}  // namespace ombrix
