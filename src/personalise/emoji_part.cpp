/*
 * Builds the Emoji sub-editor: a well holding the one-character emoji field, with a caption and a
 * button beside it. The button's action reaches the field through the model's weak reference,
 * brings the field's window forward, gives the field the keyboard and then opens the application's
 * character palette.
 */
#include "personalise/emoji_part.h"

#include "personalise/editor_well.h"
#include "personalise/emoji_field.h"
#include "personalise/icon_caption.h"
#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"

namespace ombrix {

void EmojiPart::openCharacterPalette(AppEditorModel& model) {
    const std::shared_ptr<EmojiFieldControl> field = model.emojiField().field.lock();
    const std::shared_ptr<Window> window = field ? field->fieldWindow() : nullptr;
    if (!window) {
        model.beep();
        return;
    }
    // The window comes forward and the field takes focus before the palette opens, so the
    // palette's pick is typed into this field rather than into whatever held the keyboard.
    window->makeKeyAndOrderFront();
    field->focusField();
    if (const std::shared_ptr<Application>& application = model.application()) {
        application->orderFrontCharacterPalette();
    }
}

ui::View EmojiPart::body() const {
    if (!model) {
        return ui::View();
    }
    EmojiField field;
    field.model = model;
    ui::View well = ui::zstack({EditorWell::background(),
                                ui::representable(std::move(field)).frame(EmojiField::kWidth, std::nullopt)})
                        .frame(EditorWell::kSide, EditorWell::kSide);
    // The button holds the model weakly, so a kept action neither keeps a discarded model alive
    // nor runs on one.
    const std::weak_ptr<AppEditorModel> weak = model;
    ui::View caption = IconCaption::captionText(localized("names.emoji.caption"));
    ui::View button = ui::button(localized("names.emoji.button"), [weak] {
        if (const auto held = weak.lock()) {
            openCharacterPalette(*held);
        }
    });
    return ui::hstack(ui::VerticalAlignment::center, kSpacing,
                      {std::move(well), ui::vstack(ui::HorizontalAlignment::leading, kColumnSpacing,
                                                   {std::move(caption), std::move(button)})});
}

}  // namespace ombrix
