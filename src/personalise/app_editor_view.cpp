/*
 * Builds the content of the app editor popover from an AppEditorModel. The content is a header
 * with the preview and name field, the icon strip with its caption, a sub-editor for a custom
 * tile, an optional multi-icon note and a footer with Reset and Done. body reads the model on each
 * build and writes to it only through weakly held closures, so leftover views of a closed popover
 * cannot keep the model alive. Focus lives in the view's bindings. Focus entering the name field
 * records the name Escape restores, and focus leaving it commits the typed name. An initial-focus
 * task runs alongside.
 */
#include "personalise/app_editor_view.h"

#include <utility>
#include <vector>

#include "config/personalise_name_rules.h"
#include "personalise/emoji_part.h"
#include "personalise/icon_caption.h"
#include "personalise/icon_strip_view.h"
#include "personalise/image_part.h"
#include "personalise/symbol_picker_view.h"
#include "runtime/string_catalog.h"
#include "runtime/task.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/key_press.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"
#include "ui/text_field.h"

namespace ombrix {

namespace {

ui::View editorLabel(std::string text) {
    return ui::text(std::move(text))
        .font(ui::Font::system(AppEditorView::kLabelFontSize, render::FontWeight::semibold))
        .foregroundStyle(ui::ShapeStyle::secondary());
}

ui::View editorCaption(std::string text) {
    return ui::text(std::move(text))
        .font(ui::Font::system(AppEditorView::kLabelFontSize))
        .foregroundStyle(ui::ShapeStyle::secondary())
        .fixedSize(false, true);
}

// A divider across the whole popover, out past the column's inset.
ui::View fullWidthDivider() {
    // Negative horizontal padding of kInset cancels the column's padding, so the line spans the
    // popover.
    return ui::divider().padding(ui::Edges::horizontal, -AppEditorView::kInset);
}

bool isCustomTile(std::optional<IconTile> tile) {
    // Only the symbol, emoji and image tiles have a sub-editor; an empty optional compares false
    // to each.
    return tile == IconTile::symbol || tile == IconTile::emoji || tile == IconTile::image;
}

ui::View subEditor(const std::shared_ptr<AppEditorModel>& model, IconTile tile) {
    switch (tile) {
        case IconTile::symbol:
            return SymbolPickerView{.model = model};
        case IconTile::emoji:
            return EmojiPart{.model = model};
        case IconTile::image:
            return ImagePart{.model = model};
        case IconTile::automatic:
        case IconTile::menuBar:
        case IconTile::app:
            break;
    }
    // Automatic, menu bar and app tiles give an empty view; body calls this only after
    // isCustomTile.
    return ui::View();
}

// Puts the keyboard in the name field; for a change of icon, once that has landed, on the stored
// icon's tile with Full Keyboard Access, and VoiceOver on the strip either way.
Task<void> placeInitialFocus(AppEditorView view) {
    // The name field always takes the keyboard first.
    view.isNameFocused.set(true);
    if (!view.model || view.model->initialFocus() != SettingsHandoff::Focus::icon) {
        co_return;
    }
    // Waits one turn so that a change of icon has landed before focus moves; a false result from
    // the sleep ends the task.
    if (!co_await sleepFor(Duration::zero())) {
        co_return;
    }
    // The tile gets keyboard focus only under Full Keyboard Access; VoiceOver focus on the strip
    // is set either way.
    if (view.fullKeyboardAccess && view.fullKeyboardAccess()) {
        view.focusedTile.set(view.model->storedTile());
    }
    view.isStripAccessibilityFocused.set(true);
}

}  // namespace

Size AppEditorView::previewSize(Size size) {
    return EditorPicture::fittedSize(size, Size{kPreviewMaxWidth, kPreviewMaxHeight}, kPreviewMaxScale,
                                     Size{kPreviewPointSize, kPreviewPointSize});
}

std::optional<std::string> AppEditorView::multiIconNote(const AppEditorModel& model) {
    // The note shows only for an app with at least kMultiIconMinimum icons while a custom tile's
    // sub-editor is shown.
    if (model.context().iconCount < kMultiIconMinimum || !isCustomTile(model.subEditorTile())) {
        return std::nullopt;
    }
    return localized("names.editor.multiIcon", {model.realName(), model.context().iconCount});
}

bool AppEditorView::canReset(const AppEditorModel& model) {
    const std::optional<AppOverride> stored = model.storedOverride();
    // Reset is offered only when the stored override has a label or an icon; an override with
    // neither counts as nothing to reset.
    return stored && (stored->label || stored->icon);
}

EditorPicture AppEditorView::previewPicture(const AppEditorModel& model) {
    const std::optional<AppOverride> stored = model.storedOverride();
    // The preview follows the stored icon choice, or no choice when nothing is stored.
    const std::optional<IconChoice> icon = stored ? stored->icon : std::nullopt;
    return model.image(PanelPictureRules::picture(model.pictureInput(icon)), kPreviewPointSize);
}

void AppEditorView::setName(AppEditorModel& model, std::string typed, Announcements* announcements) {
    // overflow compares the current name with the typed one; no result means the text fits and is
    // taken as typed.
    const std::optional<PersonaliseNameRules::Overflow> fitted =
        PersonaliseNameRules::overflow(model.name(), typed);
    if (!fitted) {
        model.setName(std::move(typed));
        return;
    }
    // Over the limit: keeps the text the rules return, beeps, and announces the limit caption for
    // VoiceOver.
    model.setName(fitted->text);
    model.beep();
    postAccessibilityAnnouncement(announcements, PersonaliseNameRules::limitCaption());
}

void AppEditorView::finish(AppEditorModel& model) {
    // Done and Return store the name before asking the model to close.
    model.commitName();
    model.close();
}

void AppEditorView::cancel(AppEditorModel& model) {
    // Escape restores the name recorded when the field last gained focus, then closes.
    model.setName(model.nameAtFocus());
    model.close();
}

ui::View AppEditorView::body() const {
    // Without a model the popover shows an empty view.
    if (!model) {
        return ui::View();
    }
    const std::shared_ptr<AppEditorModel> held = model;
    // Closures capture the model weakly, so they do nothing once it is gone.
    const std::weak_ptr<AppEditorModel> weak = model;
    const std::shared_ptr<Announcements> announcer = announcements;

    // ---- header: the preview and the name
    const EditorPicture picture = previewPicture(*model);
    // The fitted size keeps the picture within the preview's maximum width, height and scale.
    const Size pictureSize = previewSize(Size{picture.image.pointWidth(), picture.image.pointHeight()});
    const ui::Shape tile =
        ui::Shape::roundedRectangle(kPreviewCornerRadius, ui::RoundedCornerStyle::continuous);
    ui::View preview = ui::zstack({tile.fill(ui::ShapeStyle::primary().opacity(kPreviewFillOpacity)),
                                   tile.strokeBorder(ui::ShapeStyle::separator(),
                                                     render::StrokeStyle{.lineWidth = kPreviewBorderWidth}),
                                   ui::View(picture).frame(pictureSize.width, pictureSize.height)})
                           .frame(kPreviewSide, kPreviewSide)
                           .accessibilityHidden();

    const std::string nameCaption = localized("names.editor.name.caption");
    // The app's real name shows as the placeholder while the typed name is empty.
    ui::TextField nameField{.placeholder = model->realName(),
                            .text = ui::Binding<std::string>(
                                [weak] {
                                    const auto model = weak.lock();
                                    return model ? model->name() : std::string();
                                },
                                [weak, announcer](std::string typed) {
                                    // Every edit goes through setName, which keeps the character
                                    // limit.
                                    if (const auto model = weak.lock()) {
                                        setName(*model, std::move(typed), announcer.get());
                                    }
                                }),
                            .onSubmit =
                                [weak] {
                                    // Return in the field acts as Done.
                                    if (const auto model = weak.lock()) {
                                        finish(*model);
                                    }
                                },
                            .isFocused = isNameFocused.binding()};
    std::vector<ui::View> nameColumn{editorLabel(localized("names.editor.nameLabel")),
                                     ui::View(std::move(nameField))
                                         .environment(ui::textFieldStyleKey, ui::TextFieldStyle::rounded)
                                         .accessibilityHint(nameCaption),
                                     editorCaption(nameCaption)};
    // Once the name reaches maxCharacters, the limit caption joins the column under the field.
    if (PersonaliseNameRules::characterCount(model->name()) >= PersonaliseNameRules::maxCharacters) {
        nameColumn.push_back(editorCaption(PersonaliseNameRules::limitCaption()));
    }
    ui::View header =
        ui::hstack(ui::VerticalAlignment::top, kHeaderSpacing,
                   {std::move(preview),
                    ui::vstack(ui::HorizontalAlignment::leading, kNameSpacing, std::move(nameColumn))
                        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity}, ui::Alignment::leading())});

    // ---- the icon
    const std::optional<AppOverride> stored = model->storedOverride();
    ui::View icon = ui::vstack(ui::HorizontalAlignment::leading, kIconSpacing,
                               {editorLabel(localized("names.editor.iconLabel")),
                                IconStripView{.model = model,
                                              .focusedTile = focusedTile.binding(),
                                              .accessibilityFocus = isStripAccessibilityFocused.binding()},
                                IconCaption{.caption = PanelPictureRules::caption(
                                                model->pictureInput(stored ? stored->icon : std::nullopt)),
                                            .openSafety = [weak] {
                                                if (const auto model = weak.lock()) {
                                                    model->openSafety();
                                                }
                                            }}});

    std::vector<ui::View> rows{std::move(header), std::move(icon)};
    // The divider and sub-editor appear only while a custom tile's sub-editor is shown.
    if (const std::optional<IconTile> tileShown = model->subEditorTile(); isCustomTile(tileShown)) {
        rows.push_back(fullWidthDivider());
        rows.push_back(subEditor(model, *tileShown));
    }
    if (const std::optional<std::string> note = multiIconNote(*model)) {
        rows.push_back(editorCaption(*note));
    }
    // This divider always separates the footer from the rows above.
    rows.push_back(fullWidthDivider());

    // ---- footer
    rows.push_back(ui::hstack(
        ui::VerticalAlignment::center, kFooterSpacing,
        {ui::button(localized("names.editor.resetAll"),
                    [weak] {
                        if (const auto model = weak.lock()) {
                            // Clears both the name and the icon override through the model.
                            model->resetNameAndIcon();
                        }
                    })
             .disabled(!canReset(*model))
             .fixedSize(),
         ui::spacer(kFooterMinSpace), ui::button(localized("Done"), [weak] {
                                          if (const auto model = weak.lock()) {
                                              finish(*model);
                                          }
                                      }).keyboardShortcut(ui::KeyboardShortcut::defaultAction())}));

    // Focus in and out of the name field: Escape goes back to the name it had on the way in, and a name
    // typed is stored on the way out.
    const auto focusChanged = [weak](const bool&, const bool& focused) {
        const auto model = weak.lock();
        if (!model) {
            return;
        }
        if (focused) {
            model->setNameAtFocus(model->name());
        } else {
            model->commitName();
        }
    };
    // A copy of the view goes to the task, carrying its bindings and model pointer past the return
    // of body.
    const AppEditorView self = *this;
    return ui::vstack(ui::HorizontalAlignment::leading, kRowSpacing, std::move(rows))
        .padding(kInset)
        .frame(kWidth, std::nullopt, ui::Alignment::topLeading())
        .fixedSize(false, true)
        .onChange(isNameFocused.get(), std::function<void(const bool&, const bool&)>(focusChanged))
        .onKeyPress([weak](const ui::KeyPress& press) {
            // Escape is recognised by its key code or by its character; every other key is ignored
            // and left for other handlers.
            if (press.keyCode != ui::KeyCode::escape && press.charactersIgnoringModifiers != "\x1B") {
                return ui::KeyPressResult::ignored;
            }
            if (const auto model = weak.lock()) {
                cancel(*model);
            }
            // Handled even when the model is gone, so the Escape does not travel further.
            return ui::KeyPressResult::handled;
        })
        .task([self] { return placeInitialFocus(self); });
}

}  // namespace ombrix
