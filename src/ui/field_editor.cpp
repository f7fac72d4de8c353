/*
 * Implements the editing model of a one-line text field. It holds the text, a selection with an
 * anchor, an optional marked range for an input method's composition, and undo and redo stacks of
 * snapshots. `keyDown` offers a press first to the input method, then maps it to an AppKit
 * selector (Command shortcuts first, then navigation and deletion keys), which `doCommand` offers
 * to the delegate before `perform` handles it; any other typed characters are inserted. Edits go
 * through `replace` or `setMarkedText`, which call `beginEdit` to record undo steps and
 * `notifyIfChanged` to report committed text. Offsets are byte offsets into the UTF-8 text,
 * snapped to the character boundaries given by `unicode::characters`.
 */
#include "ui/field_editor.h"

#include <algorithm>
#include <utility>

#include "platform/application.h"
#include "runtime/unicode.h"

namespace ombrix::ui {

namespace {

// AppKit types the arrows, Home, End and the function keys as characters of the private use area;
// they are keys, not text.
constexpr char32_t kFunctionKeysFirst = 0xF700;
constexpr char32_t kFunctionKeysLast = 0xF8FF;

// Empty input is not text, and a single control or function-key scalar rejects the whole string.
bool isTypedText(std::string_view characters) {
    const std::vector<char32_t> scalars = unicode::scalars(characters);
    if (scalars.empty()) {
        return false;
    }
    return std::none_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return unicode::isControl(scalar) || (scalar >= kFunctionKeysFirst && scalar <= kFunctionKeysLast);
    });
}

// Only the first scalar of the character decides, so a letter followed by combining marks counts
// as a word character.
bool isWordCharacter(std::string_view character) {
    const std::vector<char32_t> scalars = unicode::scalars(character);
    return !scalars.empty() && (unicode::isLetter(scalars.front()) || unicode::isNumeric(scalars.front()));
}

// A one-line field keeps its text on one line: line breaks pasted into it become spaces.
std::string oneLine(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CRLF pair becomes one space: "a\r\nb" skips the '\r', and the '\n' becomes a space,
        // giving "a b". A lone '\r' also becomes a space.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out.push_back(text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
    }
    return out;
}

// The selector a key without Command asks for, or none for a key that types.
std::optional<std::string_view> selectorForKey(const KeyPress& press) {
    const bool shift = (press.modifiers & ModifierFlag::shift) != 0;
    const bool option = (press.modifiers & ModifierFlag::option) != 0;
    const bool command = (press.modifiers & ModifierFlag::command) != 0;
    // Shift picks the ...AndModifySelection: variant, which `perform` treats as extending from the
    // anchor.
    auto pick = [shift](std::string_view plain, std::string_view extending) {
        return shift ? extending : plain;
    };
    switch (press.keyCode) {
        case KeyCode::returnKey:
        case KeyCode::keypadEnter:
            return "insertNewline:";
        case KeyCode::escape:
            return "cancelOperation:";
        case KeyCode::tab:
            return shift ? "insertBacktab:" : "insertTab:";
        case KeyCode::deleteKey:
            // Command is checked before Option, so Command-Option-Delete deletes to the line's
            // beginning.
            return command ? "deleteToBeginningOfLine:" : option ? "deleteWordBackward:" : "deleteBackward:";
        case KeyCode::forwardDelete:
            return option ? "deleteWordForward:" : "deleteForward:";
        case KeyCode::leftArrow:
            if (command) {
                return pick("moveToBeginningOfLine:", "moveToBeginningOfLineAndModifySelection:");
            }
            if (option) {
                return pick("moveWordLeft:", "moveWordLeftAndModifySelection:");
            }
            return pick("moveLeft:", "moveLeftAndModifySelection:");
        case KeyCode::rightArrow:
            if (command) {
                return pick("moveToEndOfLine:", "moveToEndOfLineAndModifySelection:");
            }
            if (option) {
                return pick("moveWordRight:", "moveWordRightAndModifySelection:");
            }
            return pick("moveRight:", "moveRightAndModifySelection:");
        case KeyCode::upArrow:
            return pick("moveUp:", "moveUpAndModifySelection:");
        case KeyCode::downArrow:
            return pick("moveDown:", "moveDownAndModifySelection:");
        case KeyCode::home:
            return pick("moveToBeginningOfDocument:", "moveToBeginningOfDocumentAndModifySelection:");
        case KeyCode::end:
            return pick("moveToEndOfDocument:", "moveToEndOfDocumentAndModifySelection:");
        default:
            return std::nullopt;
    }
}

// The editing a Command key asks for, with no main menu to hold the key equivalents.
std::optional<std::string_view> selectorForCommandKey(const KeyPress& press) {
    // Control or Option with Command means no shortcut here; Shift is refused for every key except
    // Z, where it turns undo into redo.
    const uint64_t others = ModifierFlag::control | ModifierFlag::option;
    if ((press.modifiers & ModifierFlag::command) == 0 || (press.modifiers & others) != 0) {
        return std::nullopt;
    }
    const bool shift = (press.modifiers & ModifierFlag::shift) != 0;
    // Lowercased so that a capital reported with Shift or Caps Lock, such as "Z", still matches
    // "z".
    const std::string key = unicode::lowercased(press.charactersIgnoringModifiers);
    if (key == "a" && !shift) {
        return "selectAll:";
    }
    if (key == "c" && !shift) {
        return "copy:";
    }
    if (key == "x" && !shift) {
        return "cut:";
    }
    if (key == "v" && !shift) {
        return "paste:";
    }
    if (key == "z") {
        return shift ? "redo:" : "undo:";
    }
    return std::nullopt;
}

}  // namespace

FieldEditor::FieldEditor() = default;
FieldEditor::~FieldEditor() = default;

// The marked range sits inside `text_` while composing, so the committed text is `text_` with that
// range cut out.
std::string FieldEditor::committedText() const {
    if (!marked_) {
        return text_;
    }
    std::string committed = text_;
    committed.erase(marked_->location, marked_->length);
    return committed;
}

// Replacing the text drops any composition and all undo history, and leaves the caret at the end.
void FieldEditor::setText(std::string text) {
    text_ = std::move(text);
    marked_.reset();
    markingPushedStep_ = false;
    selection_ = TextRange{text_.size(), 0};
    anchor_ = text_.size();
    undo_.clear();
    redo_.clear();
    lastEdit_ = EditKind::none;
}

// If `location + length` wraps around, `max` falls back to `location` and the selection is empty.
// Both ends are snapped down to character boundaries before the range is rebuilt.
void FieldEditor::setSelectedRange(TextRange range) {
    unmarkText();
    const std::size_t start = snapped(range.location);
    const std::size_t end = snapped(std::max(range.end(), range.location));
    selection_ = TextRange{start, std::max(start, end) - start};
    anchor_ = start;
    lastEdit_ = EditKind::none;
}

// A press commits any composition, but `dragTo` does not, since it only extends from the anchor
// the press set.
void FieldEditor::pressAt(std::size_t offset, bool extend) {
    unmarkText();
    moveTo(snapped(offset), extend);
}

void FieldEditor::dragTo(std::size_t offset) {
    moveTo(snapped(offset), true);
}

// Example: in "ab cd", offset 4 is 'd', a word character, so `first` walks back to 3 and `last`
// forward to 5, selecting {3, 2}, "cd". Offset 2 is the space, a non-word character, so only that
// one character is selected. Empty text yields fewer than two bounds and returns with the
// selection unchanged.
void FieldEditor::selectWordAt(std::size_t offset) {
    unmarkText();
    const std::vector<std::size_t> bounds = boundaries();
    const std::size_t at = snapped(offset);
    // The character at the offset, or the last one when the offset is the end.
    std::size_t index =
        static_cast<std::size_t>(std::find(bounds.begin(), bounds.end(), at) - bounds.begin());
    if (bounds.size() < 2) {
        return;
    }
    // `at` is snapped, so it is always found. At the end of the text the index is the last
    // boundary, and clamping it makes the last character the one used.
    index = std::min(index, bounds.size() - 2);
    auto characterAt = [&](std::size_t i) {
        return std::string_view(text_).substr(bounds[i], bounds[i + 1] - bounds[i]);
    };
    std::size_t first = index;
    std::size_t last = index + 1;
    if (isWordCharacter(characterAt(index))) {
        while (first > 0 && isWordCharacter(characterAt(first - 1))) {
            --first;
        }
        while (last + 1 < bounds.size() && isWordCharacter(characterAt(last))) {
            ++last;
        }
    }
    selection_ = TextRange{bounds[first], bounds[last] - bounds[first]};
    anchor_ = selection_.location;
    lastEdit_ = EditKind::none;
}

bool FieldEditor::keyDown(const KeyPress& press) {
    // The input method sees the press first, as an `Event` rebuilt from it, and may take it for a
    // composition.
    if (inputMethod_) {
        Event event;
        event.type = EventType::keyDown;
        event.keyCode = press.keyCode;
        event.characters = press.characters;
        event.charactersIgnoringModifiers = press.charactersIgnoringModifiers;
        event.modifierFlags = press.modifiers;
        event.isARepeat = press.isRepeat;
        if (inputMethod_->handleKeyDown(event, *this)) {
            return true;
        }
    }
    if (const auto selector = selectorForCommandKey(press)) {
        return doCommand(*selector);
    }
    if (const auto selector = selectorForKey(press)) {
        return doCommand(*selector);
    }
    // A press with Command or Control that matched no selector, or that carries no typed text,
    // stays unhandled so that the views around the field receive it.
    if ((press.modifiers & (ModifierFlag::command | ModifierFlag::control)) != 0 ||
        !isTypedText(press.characters)) {
        return false;
    }
    insertText(press.characters);
    return true;
}

// Each selector goes through here: the delegate can claim any of them by returning true, and
// `perform` sees only those it declines.
bool FieldEditor::doCommand(std::string_view selector) {
    // A command acts on committed text.
    unmarkText();
    if (delegate_.onCommand && delegate_.onCommand(selector)) {
        return true;
    }
    return perform(selector);
}

// The input method commits first. `unmarkText` then keeps the marked characters in `text_` and
// makes them committed, reporting the change.
void FieldEditor::endEditing() {
    if (marked_) {
        if (inputMethod_) {
            inputMethod_->commitMarkedText(*this);
        }
        unmarkText();
    }
    lastEdit_ = EditKind::none;
}

bool FieldEditor::perform(std::string_view selector) {
    const std::size_t size = text_.size();
    const std::size_t caret = movingEnd();
    const bool extends = selector.ends_with("AndModifySelection:");
    // 19 is the length of "AndModifySelection:", so `base` loses its colon:
    // "moveLeftAndModifySelection:" becomes "moveLeft". This is why each test below accepts a base
    // with or without a colon.
    const std::string_view base = extends ? selector.substr(0, selector.size() - 19) : selector;

    if (selector == "insertNewline:") {
        // Without a submit handler, Return is left to the surrounding views.
        if (!delegate_.onSubmit) {
            return false;
        }
        lastEdit_ = EditKind::none;
        delegate_.onSubmit();
        return true;
    }
    if (base == "moveLeft" || base == "moveLeft:") {
        // A plain arrow with a selection collapses it to the selection's edge on that side instead
        // of moving one character from the caret.
        if (!extends && !selection_.isEmpty()) {
            moveTo(selection_.location, false);
        } else {
            moveTo(previousBoundary(caret), extends);
        }
        return true;
    }
    if (base == "moveRight" || base == "moveRight:") {
        if (!extends && !selection_.isEmpty()) {
            moveTo(selection_.end(), false);
        } else {
            moveTo(nextBoundary(caret), extends);
        }
        return true;
    }
    if (base == "moveWordLeft" || base == "moveWordLeft:") {
        moveTo(previousWordStart(caret), extends);
        return true;
    }
    if (base == "moveWordRight" || base == "moveWordRight:") {
        moveTo(nextWordEnd(caret), extends);
        return true;
    }
    // One line: up, the line's beginning and the document's are the same place.
    if (base == "moveUp" || base == "moveUp:" || base == "moveToBeginningOfLine" ||
        base == "moveToBeginningOfLine:" || base == "moveToBeginningOfDocument" ||
        base == "moveToBeginningOfDocument:") {
        moveTo(0, extends);
        return true;
    }
    if (base == "moveDown" || base == "moveDown:" || base == "moveToEndOfLine" ||
        base == "moveToEndOfLine:" || base == "moveToEndOfDocument" || base == "moveToEndOfDocument:") {
        moveTo(size, extends);
        return true;
    }
    if (selector == "deleteBackward:" || selector == "deleteForward:" || selector == "deleteWordBackward:" ||
        selector == "deleteWordForward:" || selector == "deleteToBeginningOfLine:") {
        // A selection is deleted as a whole; only an empty selection derives the range from the
        // selector. At offset 0, deleteBackward: gives an empty range, so nothing changes, yet the
        // key still counts as handled.
        TextRange range = selection_;
        if (range.isEmpty()) {
            const std::size_t at = selection_.location;
            std::size_t from = at;
            std::size_t to = at;
            if (selector == "deleteBackward:") {
                from = previousBoundary(at);
            } else if (selector == "deleteForward:") {
                to = nextBoundary(at);
            } else if (selector == "deleteWordBackward:") {
                from = previousWordStart(at);
            } else if (selector == "deleteWordForward:") {
                to = nextWordEnd(at);
            } else {
                from = 0;
            }
            range = TextRange{from, to - from};
        }
        if (!range.isEmpty()) {
            replace(range, "", EditKind::deleting);
        }
        return true;
    }
    if (selector == "selectAll:") {
        selection_ = TextRange{0, size};
        anchor_ = 0;
        lastEdit_ = EditKind::none;
        return true;
    }
    if (selector == "copy:") {
        copySelection();
        return true;
    }
    if (selector == "cut:") {
        // Cut needs a pasteboard, so it never removes text that it could not copy.
        if (!selection_.isEmpty() && pasteboard_) {
            copySelection();
            replace(selection_, "", EditKind::other);
        }
        return true;
    }
    if (selector == "paste:") {
        paste();
        return true;
    }
    if (selector == "undo:") {
        undo();
        return true;
    }
    if (selector == "redo:") {
        redo();
        return true;
    }
    // Tab, Backtab, Escape and anything unknown: for the views around the field.
    return false;
}

void FieldEditor::insertText(const std::string& text) {
    // While composing, typed text replaces the marked range; otherwise it replaces the selection.
    const TextRange range = marked_.value_or(selection_);
    replace(range, text, EditKind::typing);
    markingPushedStep_ = false;
}

void FieldEditor::setMarkedText(const std::string& text) {
    // Empty marked text ends the composition; with none in progress there is nothing to undo.
    if (text.empty()) {
        if (!marked_) {
            return;
        }
        // A cancelled composition leaves the text as it was before it, undo history included.
        const std::size_t at = marked_->location;
        text_.erase(marked_->location, marked_->length);
        marked_.reset();
        selection_ = TextRange{at, 0};
        anchor_ = at;
        // The undo step is dropped only if this composition pushed it; otherwise it belongs to
        // earlier typing.
        if (markingPushedStep_ && !undo_.empty()) {
            undo_.pop_back();
            lastEdit_ = EditKind::none;
        }
        markingPushedStep_ = false;
        return;
    }
    if (marked_) {
        text_.replace(marked_->location, marked_->length, text);
        marked_->length = text.size();
    } else {
        // `before` is taken before the marked text goes in. Committed text excludes marked text,
        // so with an empty selection no change is reported; replacing a selection shrinks the
        // committed text and is reported.
        const std::string before = committedText();
        const TextRange range = selection_;
        // Only a step that took nothing away may be taken back when the composition is cancelled.
        markingPushedStep_ = lastEdit_ != EditKind::typing && range.isEmpty();
        beginEdit(EditKind::typing);
        text_.replace(range.location, range.length, text);
        marked_ = TextRange{range.location, text.size()};
        notifyIfChanged(before);
    }
    // The caret sits after the marked text, both while composing and when the composition is
    // updated.
    selection_ = TextRange{marked_->end(), 0};
    anchor_ = selection_.location;
}

void FieldEditor::unmarkText() {
    if (!marked_) {
        return;
    }
    // The marked characters stay in `text_`. Clearing `marked_` turns them into committed text,
    // and `notifyIfChanged` reports the longer result.
    const std::string before = committedText();
    marked_.reset();
    markingPushedStep_ = false;
    notifyIfChanged(before);
}

std::optional<std::string> FieldEditor::markedText() const {
    if (!marked_) {
        return std::nullopt;
    }
    return text_.substr(marked_->location, marked_->length);
}

// `range` may be the marked range passed from `insertText`. Clearing `marked_` before the
// replacement keeps the replaced text from being treated as a composition afterwards.
void FieldEditor::replace(TextRange range, const std::string& replacement, EditKind kind) {
    const std::string before = committedText();
    beginEdit(kind);
    marked_.reset();
    text_.replace(range.location, range.length, replacement);
    const std::size_t caret = range.location + replacement.size();
    selection_ = TextRange{caret, 0};
    anchor_ = caret;
    notifyIfChanged(before);
}

void FieldEditor::beginEdit(EditKind kind) {
    redo_.clear();
    // Consecutive edits of the same kind share one step: typing "a", "b", "c" pushes once, so one
    // undo removes all three. An edit of kind `other` (paste, cut) always pushes a step. Any edit
    // clears redo.
    if (kind == EditKind::other || kind != lastEdit_) {
        Snapshot step{committedText(), selection_};
        // A snapshot holds committed text, which lacks the marked characters, so the caret is
        // placed where the composition started.
        if (marked_) {
            step.selection = TextRange{marked_->location, 0};
        }
        undo_.push_back(std::move(step));
    }
    lastEdit_ = kind;
}

// Only a real change in committed text reaches `onTextChange`, so marking text alone stays silent.
void FieldEditor::notifyIfChanged(const std::string& before) {
    if (delegate_.onTextChange) {
        std::string now = committedText();
        if (now != before) {
            delegate_.onTextChange(now);
        }
    }
}

void FieldEditor::moveTo(std::size_t offset, bool extend) {
    if (extend) {
        // The anchor stays fixed, and the selection spans from it to `offset` in either order:
        // anchor 5 and offset 2 give {2, 3}.
        selection_ =
            TextRange{std::min(anchor_, offset), std::max(anchor_, offset) - std::min(anchor_, offset)};
    } else {
        selection_ = TextRange{offset, 0};
        anchor_ = offset;
    }
    // Any caret move ends coalescing, so the next typing starts a fresh undo step.
    lastEdit_ = EditKind::none;
}

std::size_t FieldEditor::movingEnd() const {
    // This is the end opposite the anchor, the one that moves when the selection is extended; for
    // an empty selection both ends are the same.
    return anchor_ == selection_.location ? selection_.end() : selection_.location;
}

// The result is sorted and never empty. For "é" (two bytes) it is [0, 2], and for empty text it is
// [0].
std::vector<std::size_t> FieldEditor::boundaries() const {
    std::vector<std::size_t> out;
    for (std::string_view character : unicode::characters(text_)) {
        out.push_back(static_cast<std::size_t>(character.data() - text_.data()));
    }
    out.push_back(text_.size());
    return out;
}

std::size_t FieldEditor::snapped(std::size_t offset) const {
    const std::vector<std::size_t> bounds = boundaries();
    // Rounds down to a boundary and clamps past the end: in "é", offset 1 becomes 0 and offset 9
    // becomes 2.
    auto it = std::upper_bound(bounds.begin(), bounds.end(), std::min(offset, text_.size()));
    return *(it - 1);
}

// Returns the largest boundary strictly below `offset`, or 0 at the start.
std::size_t FieldEditor::previousBoundary(std::size_t offset) const {
    const std::vector<std::size_t> bounds = boundaries();
    auto it = std::lower_bound(bounds.begin(), bounds.end(), offset);
    return it == bounds.begin() ? 0 : *(it - 1);
}

// Returns the smallest boundary strictly above `offset`, or the text's size at the end.
std::size_t FieldEditor::nextBoundary(std::size_t offset) const {
    const std::vector<std::size_t> bounds = boundaries();
    auto it = std::upper_bound(bounds.begin(), bounds.end(), offset);
    return it == bounds.end() ? text_.size() : *it;
}

std::size_t FieldEditor::previousWordStart(std::size_t offset) const {
    std::size_t at = offset;
    auto before = [&](std::size_t position) {
        const std::size_t start = previousBoundary(position);
        return std::string_view(text_).substr(start, position - start);
    };
    // Skips the non-word characters first, then the word before them. For "foo  bar" with the
    // caret at 5, the two spaces take it to 3, then "foo" takes it to 0.
    while (at > 0 && !isWordCharacter(before(at))) {
        at = previousBoundary(at);
    }
    while (at > 0 && isWordCharacter(before(at))) {
        at = previousBoundary(at);
    }
    return at;
}

std::size_t FieldEditor::nextWordEnd(std::size_t offset) const {
    std::size_t at = offset;
    auto after = [&](std::size_t position) {
        return std::string_view(text_).substr(position, nextBoundary(position) - position);
    };
    // Works like `previousWordStart` in the other direction: separators are skipped, then the
    // caret stops after the next word.
    while (at < text_.size() && !isWordCharacter(after(at))) {
        at = nextBoundary(at);
    }
    while (at < text_.size() && isWordCharacter(after(at))) {
        at = nextBoundary(at);
    }
    return at;
}

void FieldEditor::copySelection() {
    if (selection_.isEmpty() || !pasteboard_) {
        return;
    }
    pasteboard_->clearContents();
    pasteboard_->setString(text_.substr(selection_.location, selection_.length));
}

void FieldEditor::paste() {
    if (!pasteboard_) {
        return;
    }
    const std::optional<std::string> pasted = pasteboard_->string();
    // An empty paste with no selection does nothing, so it adds no empty undo step; with a
    // selection, an empty paste deletes it.
    if (!pasted || (pasted->empty() && selection_.isEmpty())) {
        return;
    }
    replace(selection_, oneLine(*pasted), EditKind::other);
}

void FieldEditor::undo() {
    step(undo_, redo_);
}

void FieldEditor::redo() {
    step(redo_, undo_);
}

// The current state goes onto the opposite stack before the saved one is restored, so undo and
// redo can alternate. Undo and redo arrive through `doCommand`, which has already unmarked, so
// `text_` holds only committed text here.
void FieldEditor::step(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
    if (from.empty()) {
        return;
    }
    const std::string before = committedText();
    to.push_back(Snapshot{text_, selection_});
    Snapshot snapshot = std::move(from.back());
    from.pop_back();
    text_ = std::move(snapshot.text);
    selection_ = snapshot.selection;
    anchor_ = selection_.location;
    // Resetting the kind makes the next edit after an undo start its own step rather than merge
    // into one that was restored.
    lastEdit_ = EditKind::none;
    notifyIfChanged(before);
}

}  // namespace ombrix::ui
