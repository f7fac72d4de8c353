// The field editor: the editing behind a one-line text field, apart from how the field looks.
//
// It holds the text, the selection and the marked text, and turns key presses into edits the way a
// Mac text field does:
// - keys go to the input method first (when there is one), which may mark text (a dead key's accent,
//   shown underlined) and commit it; what it does not take is interpreted here;
// - a key that types characters inserts them in place of the selection; other keys become command
//   selectors ("insertNewline:", "cancelOperation:", "insertTab:", "insertBacktab:", "moveLeft:",
//   "moveUp:", "deleteBackward:", "selectAll:", "copy:", ...), each offered to the delegate's
//   `onCommand` first; one the delegate does not handle is performed here when the editor knows it.
//   Return (unhandled) submits through `onSubmit`; Tab, Backtab and Escape are left to the views
//   around (the key-view loop, the cancel button) unless the delegate takes them;
// - ⌘X, ⌘C, ⌘V, ⌘A, ⌘Z and ⇧⌘Z act here, without a main menu, through the pasteboard;
// - every edit and every move of the insertion point lands on a character (extended grapheme cluster)
//   boundary: Delete removes a whole flag or a letter with its combining accent;
// - undo goes back one typing run at a time: consecutive typed characters are one step, as are
//   consecutive deletions; a move of the insertion point, a cut, a paste or a change of kind starts a
//   new step. Any new edit forgets what was undone. Marked text never makes a step of its own: the
//   composed character joins the typing run.
//
// Positions are byte offsets into the UTF-8 text. `text()` includes the marked text where it stands;
// `committedText()` leaves it out and is what `onTextChange` reports, once for every edit that changes
// it. Main thread. Not copyable (the input method holds it as its client while a key is handled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_method.h"
#include "platform/pasteboard.h"
#include "ui/key_press.h"

namespace ombrix::ui {

// A run of the text, in bytes.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool isEmpty() const { return length == 0; }
    bool operator==(const TextRange&) const = default;
};

class FieldEditor final : public TextInputClient {
public:
    struct Delegate {
        // Offered every command selector first; true when it handled it.
        std::function<bool(std::string_view selector)> onCommand{};
        // Return, when the delegate did not handle "insertNewline:".
        std::function<void()> onSubmit{};
        // The committed text after an edit changed it.
        std::function<void(const std::string& text)> onTextChange{};
    };

    FieldEditor();
    ~FieldEditor() override;
    FieldEditor(const FieldEditor&) = delete;
    FieldEditor& operator=(const FieldEditor&) = delete;

    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    // Either may be none: without a pasteboard cut, copy and paste do nothing; without an input method
    // keys are interpreted directly.
    void setPasteboard(std::shared_ptr<Pasteboard> pasteboard) { pasteboard_ = std::move(pasteboard); }
    void setInputMethod(std::shared_ptr<InputMethod> inputMethod) { inputMethod_ = std::move(inputMethod); }

    const std::string& text() const { return text_; }
    std::string committedText() const;
    // Replaces the whole text from outside (the field's value changed): the insertion point goes to
    // the end, marked text and the undo history are dropped, and `onTextChange` is not called.
    void setText(std::string text);

    TextRange selectedRange() const { return selection_; }
    // The end of the selection that moves with the keys and the pointer: the insertion point of an empty
    // selection, the end a Shift-move or a drag last took otherwise.
    std::size_t movingEnd() const;
    std::optional<TextRange> markedRange() const { return marked_; }
    // Selects the range, its ends moved back to character boundaries; the anchor is its start.
    void setSelectedRange(TextRange range);
    // The person's pointer: a press at `offset` puts the insertion point there (extending from the
    // anchor when `extend`), a drag to `offset` selects from the anchor, a double press selects the word.
    void pressAt(std::size_t offset, bool extend);
    void dragTo(std::size_t offset);
    void selectWordAt(std::size_t offset);

    // A key press bound for the field; true when the field acted on it.
    bool keyDown(const KeyPress& press);
    // Offers the selector to the delegate, then performs it; true when either handled it.
    bool doCommand(std::string_view selector);
    // The field loses the focus: marked text is committed and the typing run ends.
    void endEditing();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }

    // ---- the input method's client
    void insertText(const std::string& text) override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    std::optional<std::string> markedText() const override;

private:
    enum class EditKind { none, typing, deleting, other };
    struct Snapshot {
        std::string text;
        TextRange selection;
    };

    bool perform(std::string_view selector);
    // Replaces `range` by `replacement`, committed; the insertion point follows it.
    void replace(TextRange range, const std::string& replacement, EditKind kind);
    void beginEdit(EditKind kind);
    void notifyIfChanged(const std::string& before);
    // Moves the insertion point (or, `extend`, the selection's moving end) to `offset`.
    void moveTo(std::size_t offset, bool extend);
    std::size_t previousBoundary(std::size_t offset) const;
    std::size_t nextBoundary(std::size_t offset) const;
    std::size_t previousWordStart(std::size_t offset) const;
    std::size_t nextWordEnd(std::size_t offset) const;
    std::size_t snapped(std::size_t offset) const;
    std::vector<std::size_t> boundaries() const;
    void copySelection();
    void paste();
    void undo();
    void redo();
    // Goes back (or forward) one step: the state on top of `from` comes back, the current one goes to `to`.
    void step(std::vector<Snapshot>& from, std::vector<Snapshot>& to);

    std::string text_;
    TextRange selection_;
    std::size_t anchor_ = 0;
    std::optional<TextRange> marked_;
    Delegate delegate_;
    std::shared_ptr<Pasteboard> pasteboard_;
    std::shared_ptr<InputMethod> inputMethod_;
    std::vector<Snapshot> undo_;
    std::vector<Snapshot> redo_;
    EditKind lastEdit_ = EditKind::none;
    // Whether the step for the current composition was pushed when marking began, so that a cancelled
    // composition can take it back.
    bool markingPushedStep_ = false;
};

}  // namespace ombrix::ui
