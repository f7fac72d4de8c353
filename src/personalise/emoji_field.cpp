/*
 * Keeps the emoji well's field down to one character, stores it and draws it. Each change in the
 * field editor reaches the coordinator, which cuts the text to the visible character before the
 * caret, writes that back into the field when it differs and passes it to the model's setEmoji.
 * makeView and updateView link the field into the model and feed it the environment's pasteboard,
 * input method and colour scheme; updateView also swaps the coordinator's model. Losing focus ends
 * editing and puts the stored emoji back. Drawing centres the text and underlines any marked text.
 */
#include "personalise/emoji_field.h"

#include <cmath>

#include "config/personalise_name_rules.h"
#include "render/canvas.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "ui/platform_environment.h"

namespace ombrix {

namespace {

// The field's text, as the system's label colour draws it; colour emoji keep their own colours.
constexpr render::Color kEmojiLightInk{0, 0, 0, 0.85};
constexpr render::Color kEmojiDarkInk{1, 1, 1, 0.85};
// Marked text is underlined this far under the baseline.
constexpr double kEmojiMarkedUnderline = 2;

render::Font emojiFont() {
    return render::Font{EmojiField::kFontSize, render::FontWeight::regular};
}

}  // namespace

// Empty when nothing is stored, when the stored override has no icon, when its kind is not emoji,
// or when it has no value.
std::string EmojiField::storedEmoji(const AppEditorModel& model) {
    const std::optional<AppOverride> stored = model.storedOverride();
    if (stored && stored->icon && stored->icon->kind == IconChoice::Kind::emoji && stored->icon->value) {
        return *stored->icon->value;
    }
    return {};
}

// Each scalar up to the byte offset counts 1 unit, or 2 above U+FFFF: "é😀" with the caret 6 bytes
// in gives 1 + 2 = 3.
int64_t EmojiField::utf16Offset(const std::string& text, std::size_t byteOffset) {
    int64_t units = 0;
    for (const char32_t scalar : unicode::scalars(std::string_view(text).substr(0, byteOffset))) {
        // Scalars beyond the Basic Multilingual Plane take a surrogate pair.
        units += scalar > 0xFFFF ? 2 : 1;
    }
    return units;
}

void EmojiField::Coordinator::controlTextDidChange(EmojiNSTextField& field) const {
    // An input method still composing: the character comes with the commit.
    if (field.hasMarkedText() || !model) {
        return;
    }
    // No pick, for spaces or a deletion, leaves the field and the model as they are.
    const std::string text = field.text();
    const std::optional<std::string> picked =
        PersonaliseNameRules::lastVisibleCharacter(text, field.caretUTF16());
    if (!picked) {
        return;
    }
    // The field is rewritten only when it holds more than the kept character; the model is told in
    // either case.
    if (text != *picked) {
        field.editor().setText(*picked);
        field.setNeedsDisplay();
    }
    model->setEmoji(*picked);
}

std::shared_ptr<void> EmojiField::makeCoordinator() const {
    return std::make_shared<Coordinator>(model);
}

// The coordinator made by makeCoordinator becomes the field's delegate, held weakly. Without a
// model the field starts empty and is linked nowhere.
std::shared_ptr<ui::CustomView> EmojiField::makeView(const ui::RepresentableContext& context) const {
    auto field =
        std::make_shared<EmojiNSTextField>(std::static_pointer_cast<Coordinator>(context.coordinator));
    if (model) {
        field->editor().setText(storedEmoji(*model));
        model->emojiField().field = field;
    }
    return field;
}

void EmojiField::updateView(ui::CustomView& view, const ui::RepresentableContext& context) const {
    auto& field = static_cast<EmojiNSTextField&>(view);
    // The coordinator keeps the model of the latest render, so later edits reach it.
    if (auto* coordinator = context.coordinatorAs<Coordinator>()) {
        coordinator->model = model;
    }
    if (context.environment != nullptr) {
        field.editor().setPasteboard((*context.environment)[ui::pasteboardKey]);
        field.editor().setInputMethod((*context.environment)[ui::inputMethodKey]);
        field.setColorScheme(context.environment->colorScheme);
    }
    if (!model) {
        return;
    }
    // shared_from_this needs the field to be owned by a shared pointer, as makeView makes it;
    // re-registering keeps the model's link pointing at the live field.
    model->emojiField().field = field.shared_from_this();
    field.showStored(storedEmoji(*model));
}

std::optional<Size> EmojiField::sizeThatFits(ui::ProposedSize proposal, ui::CustomView& view,
                                             const ui::RepresentableContext&) const {
    // A missing or infinite proposed width falls back to 44; the height is the field's own, or 28
    // without one.
    const double width = proposal.width && std::isfinite(*proposal.width) ? *proposal.width : kWidth;
    const std::optional<Size> intrinsic = view.intrinsicContentSize();
    return Size{width, intrinsic ? intrinsic->height : kFontSize};
}

EmojiNSTextField::EmojiNSTextField(std::weak_ptr<EmojiField::Coordinator> delegate)
    : delegate_(std::move(delegate)) {
    std::weak_ptr<EmojiField::Coordinator> weak = delegate_;
    ui::FieldEditor::Delegate handlers;
    // The field redraws after every change, even once the coordinator is gone.
    handlers.onTextChange = [this, weak](const std::string&) {
        if (auto held = weak.lock()) {
            held->controlTextDidChange(*this);
        }
        setNeedsDisplay();
    };
    editor_.setDelegate(std::move(handlers));
}

int64_t EmojiNSTextField::caretUTF16() const {
    // The selection end is a byte offset into the editor's text, turned into UTF-16 units for
    // lastVisibleCharacter.
    return EmojiField::utf16Offset(editor_.text(), editor_.selectedRange().end());
}

void EmojiNSTextField::setColorScheme(ui::ColorScheme scheme) {
    if (scheme != scheme_) {
        scheme_ = scheme;
        setNeedsDisplay();
    }
}

void EmojiNSTextField::showStored(const std::string& stored) {
    // A composition under way and a field being edited keep what they show.
    if (hasMarkedText() || isEditing() || editor_.text() == stored) {
        return;
    }
    editor_.setText(stored);
    setNeedsDisplay();
}

bool EmojiNSTextField::focusField() {
    // Fails outside a window; a field that already holds focus succeeds without asking again.
    return window() != nullptr && (isFirstResponder() || makeFirstResponder());
}

void EmojiNSTextField::resignFirstResponder() {
    // The editing ends: marked text is committed, and what the field shows goes back to what is stored.
    editor_.endEditing();
    if (auto held = delegate_.lock(); held && held->model) {
        const std::string stored = EmojiField::storedEmoji(*held->model);
        // Marked text that is still there after editing ends is left alone.
        if (!hasMarkedText() && editor_.text() != stored) {
            editor_.setText(stored);
        }
    }
    setNeedsDisplay();
}

std::optional<Size> EmojiNSTextField::intrinsicContentSize() const {
    const render::TextMeasurer* measurer = textMeasurer();
    // The height is that of "X" in the 28-point font, rounded up, or 28 without a measurer; the
    // width is always 44.
    const double height =
        measurer != nullptr ? measurer->measure("X", emojiFont()).height() : EmojiField::kFontSize;
    return Size{EmojiField::kWidth, std::ceil(height)};
}

void EmojiNSTextField::mouseDown(const ui::MouseEvent& event) {
    // A press left of the text's middle puts the caret before the character, else after it.
    const bool before = event.location.x < bounds().midX();
    editor_.pressAt(before ? 0 : editor_.text().size(), false);
    setNeedsDisplay();
}

bool EmojiNSTextField::keyDown(const ui::KeyPress& press) {
    const bool handled = editor_.keyDown(press);
    setNeedsDisplay();
    return handled;
}

// Text is always reported handled, whatever the editor does with it.
bool EmojiNSTextField::insertText(const std::string& text) {
    editor_.insertText(text);
    setNeedsDisplay();
    return true;
}

bool EmojiNSTextField::performAction(std::string_view action) {
    const bool handled = editor_.doCommand(action);
    setNeedsDisplay();
    return handled;
}

std::string EmojiNSTextField::accessibilityLabel() const {
    return localized("names.icon.tile.emoji");
}

void EmojiNSTextField::draw(render::Canvas& canvas, const Rect& bounds) {
    // An empty field or empty bounds draws nothing, not even an underline.
    if (bounds.isEmpty() || editor_.text().empty()) {
        return;
    }
    const render::Color ink = scheme_ == ui::ColorScheme::dark ? kEmojiDarkInk : kEmojiLightInk;
    canvas.drawText(editor_.text(), bounds, emojiFont(), ink, render::HorizontalAlignment::center,
                    render::VerticalAlignment::center);
    if (const std::optional<ui::TextRange> marked = editor_.markedRange(); marked && textMeasurer()) {
        const render::TextMeasurer& measurer = *textMeasurer();
        const render::TextMetrics whole = measurer.measure(editor_.text(), emojiFont());
        // The left edge of the centred text: with bounds centred at 22 and text 30 wide, the text
        // starts at 7, and the underline runs from there plus the widths of the text before the
        // marked range's start and end.
        const double start = bounds.midX() - whole.width / 2;
        const double from =
            start +
            measurer.measure(std::string_view(editor_.text()).substr(0, marked->location), emojiFont()).width;
        const double to =
            start +
            measurer.measure(std::string_view(editor_.text()).substr(0, marked->end()), emojiFont()).width;
        // The top of the vertically centred text plus its ascent is the baseline; the underline
        // sits 2 points below it.
        const double y = bounds.midY() - whole.height() / 2 + whole.ascent + kEmojiMarkedUnderline;
        render::Path line;
        line.moveTo(Point{from, y});
        line.lineTo(Point{to, y});
        canvas.strokePath(line, ink, 1);
    }
}

}  // namespace ombrix
