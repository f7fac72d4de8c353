// EmojiField: the one-character text field in the editor's emoji well. Whatever the person types,
// pastes or picks in the character palette, the field keeps only the visible character just entered
// (the last one before the caret), shows it alone and hands it to the editor model, which stores it as
// the app's emoji. Spaces or a deletion store nothing; while an input method composes, nothing happens
// until the composition is committed. A flag or a keycap is one character and stays whole.
//
// The field is an AppKit-style view (`EmojiNSTextField`) made once and updated by the view value on
// every render; its coordinator, the field's delegate, holds the latest model. The field registers
// itself in the model's `EmojiFieldLink`, which holds it weakly, so the editor can reach it while it
// exists. While the field is edited the model never overwrites its text; once editing ends it shows the
// stored emoji again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "personalise/app_editor_model.h"
#include "platform/window.h"
#include "ui/custom_view.h"
#include "ui/field_editor.h"
#include "ui/view_representable.h"

namespace ombrix {

// The emoji field as the editor reaches it through `EmojiFieldLink`.
class EmojiFieldControl {
public:
    virtual ~EmojiFieldControl() = default;

    // The window the field shows in; none while it is in none.
    virtual std::shared_ptr<Window> fieldWindow() const = 0;
    // Takes its window's keyboard focus; false when it cannot.
    virtual bool focusField() = 0;
    // Holds its window's keyboard focus: a field editor is at work.
    virtual bool isEditing() const = 0;
    virtual bool hasMarkedText() const = 0;
    // What the field shows, marked text included.
    virtual std::string text() const = 0;
};

class EmojiNSTextField;

struct EmojiField final : ui::ViewRepresentable {
    static constexpr double kWidth = 44;
    static constexpr double kFontSize = 28;

    // The field's delegate: turns every edit into the one character kept and stored.
    class Coordinator {
    public:
        explicit Coordinator(std::shared_ptr<AppEditorModel> model) : model(std::move(model)) {}

        // Replaced on every update.
        std::shared_ptr<AppEditorModel> model;

        void controlTextDidChange(EmojiNSTextField& field) const;
    };

    std::shared_ptr<AppEditorModel> model;

    // The app's stored emoji; the empty text when its stored picture is no emoji.
    static std::string storedEmoji(const AppEditorModel& model);
    // Where a caret `byteOffset` bytes into `text` stands in UTF-16 units, as AppKit counts it.
    static int64_t utf16Offset(const std::string& text, std::size_t byteOffset);

    std::shared_ptr<void> makeCoordinator() const override;
    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;
    std::optional<Size> sizeThatFits(ui::ProposedSize proposal, ui::CustomView& view,
                                     const ui::RepresentableContext& context) const override;
};

// The emoji field's view: a borderless, backgroundless one-line field with centred text, no focus ring,
// that neither scrolls nor wraps.
class EmojiNSTextField final : public ui::CustomView,
                               public EmojiFieldControl,
                               public std::enable_shared_from_this<EmojiNSTextField> {
public:
    explicit EmojiNSTextField(std::weak_ptr<EmojiField::Coordinator> delegate);

    ui::FieldEditor& editor() { return editor_; }
    // The end of the selection, in UTF-16 units.
    int64_t caretUTF16() const;
    void setColorScheme(ui::ColorScheme scheme);
    // Puts the stored emoji back unless an input method composes or the field is being edited.
    void showStored(const std::string& stored);

    // ---- EmojiFieldControl
    std::shared_ptr<Window> fieldWindow() const override { return window(); }
    bool focusField() override;
    bool isEditing() const override { return isFirstResponder(); }
    bool hasMarkedText() const override { return editor_.markedRange().has_value(); }
    std::string text() const override { return editor_.text(); }

    // ---- the view
    bool isFlipped() const override { return true; }
    std::optional<Size> intrinsicContentSize() const override;
    bool acceptsFirstResponder() const override { return true; }
    void resignFirstResponder() override;
    void mouseDown(const ui::MouseEvent& event) override;
    bool keyDown(const ui::KeyPress& press) override;
    bool insertText(const std::string& text) override;
    bool performAction(std::string_view action) override;
    void draw(render::Canvas& canvas, const Rect& bounds) override;
    bool isAccessibilityElement() const override { return true; }
    std::string accessibilityRole() const override { return "AXTextField"; }
    std::string accessibilityLabel() const override;
    std::string accessibilityValue() const override { return editor_.text(); }

private:
    std::weak_ptr<EmojiField::Coordinator> delegate_;
    ui::FieldEditor editor_;
    ui::ColorScheme scheme_ = ui::ColorScheme::light;
};

}  // namespace ombrix
