// The field editor: characters as people see them, selection, undo by typing runs, the pasteboard,
// command selectors and marked text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_pasteboard.h"
#include "platform/application.h"
#include "platform/pasteboard.h"
#include "sim/sim_input_method.h"
#include "ui/field_editor.h"
#include "ui/key_press.h"

namespace ombrix::ui {
namespace {
namespace field_editor_test {

// Puts the same text in both character fields, so the modified and unmodified characters agree in
// every press these tests build; the last field stays false.
KeyPress key(uint16_t code, std::string characters = {}, uint64_t modifiers = 0) {
    return KeyPress{code, characters, characters, modifiers, false};
}

// Plain typing as these tests model it: key code 0, no modifiers, and the text in both character
// fields.
KeyPress typed(std::string characters) {
    return key(0, std::move(characters));
}

// Arrows and deletes carry their key code and their function-key character strings together; the
// tests add modifiers to them through with().
const KeyPress kLeft = key(KeyCode::leftArrow, "\xEF\x9C\x82");
const KeyPress kRight = key(KeyCode::rightArrow, "\xEF\x9C\x83");
const KeyPress kDelete = key(KeyCode::deleteKey, "\x7F");
const KeyPress kForwardDelete = key(KeyCode::forwardDelete, "\xEF\x9C\xA8");

// Replaces the modifiers rather than adding to them, so with(kDelete, ModifierFlag::option)
// carries Option alone.
KeyPress with(KeyPress press, uint64_t modifiers) {
    press.modifiers = modifiers;
    return press;
}

// A Command shortcut on key code 0 with the letter as its characters; `more` adds flags such as
// Shift for the redo press, which also passes an uppercase letter.
KeyPress command(std::string letter, uint64_t more = 0) {
    return key(0, std::move(letter), ModifierFlag::command | more);
}

// Sends one press per byte, so it suits only single-byte text: a multi-byte character would reach
// the editor split into bytes.
void typeText(FieldEditor& editor, const std::string& text) {
    for (char c : text) {
        editor.keyDown(typed(std::string(1, c)));
    }
}

// Carets are byte offsets into UTF-8 text. For example, "a" plus the 8-byte flag ends at 9, and
// one Delete there must remove all 8 flag bytes and leave the caret at 1. Option-Delete from 15 in
// "hello big world" stops at the start of "world", 10. Command-Delete from 5 removes "hello" and
// leaves the caret at 0.
TEST(FieldEditorTest, EditsAndMovesOneCharacterAsPeopleSeeIt) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t caret;
        KeyPress press;
        std::string expectedText;
        std::size_t expectedCaret;
    };
    const std::string flag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";   // 🇹🇷, 8 bytes
    const std::string decomposed = "e\xCC\x81";                    // e + U+0301, 3 bytes
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍🏽, 8 bytes
    const std::vector<Case> cases{
        {"delete removes a whole flag", "a" + flag, 9, kDelete, "a", 1},
        {"delete removes a letter with its accent", "caf" + decomposed, 6, kDelete, "caf", 3},
        {"forward delete removes an emoji with its skin tone", thumb + "x", 0, kForwardDelete, "x", 0},
        {"delete at the start does nothing", "ab", 0, kDelete, "ab", 0},
        {"left steps over a flag", flag + flag, 16, kLeft, flag + flag, 8},
        {"right steps over an accented letter", decomposed + "x", 0, kRight, decomposed + "x", 3},
        {"option-delete removes the word before", "hello big world", 15, with(kDelete, ModifierFlag::option),
         "hello big ", 10},
        {"command-delete removes to the start", "hello world", 5, with(kDelete, ModifierFlag::command),
         " world", 0},
    };
    // Each case gets a fresh editor, so no selection or undo history carries over from the case
    // before. The selection is set after the text so that the caret offset refers to the new text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldEditor editor;
        editor.setText(c.text);
        editor.setSelectedRange(TextRange{c.caret, 0});
        // keyDown reports whether the field took the press; even Delete at offset 0, which changes
        // nothing, counts as taken.
        EXPECT_TRUE(editor.keyDown(c.press));
        EXPECT_EQ(editor.text(), c.expectedText);
        EXPECT_EQ(editor.selectedRange(), (TextRange{c.expectedCaret, 0}));
    }
}

// Each case starts from "hello world" with the caret at 5 and checks the final {location, length}.
// Two Shift-Lefts give {3, 2}. Shift-Right then Shift-Left shrinks back to the bare caret {5, 0}.
// Shift-Command-Right selects from 5 to the end, {5, 6}.
TEST(FieldEditorTest, ArrowsWithModifiersMoveAndExtendTheSelection) {
    struct Case {
        std::string name;
        std::vector<KeyPress> presses;
        TextRange expected;
    };
    // "hello world", the insertion point after "hello".
    const std::vector<Case> cases{
        {"shift-left twice", {with(kLeft, ModifierFlag::shift), with(kLeft, ModifierFlag::shift)}, {3, 2}},
        {"shift-right then shift-left back",
         {with(kRight, ModifierFlag::shift), with(kLeft, ModifierFlag::shift)},
         {5, 0}},
        {"command-left", {with(kLeft, ModifierFlag::command)}, {0, 0}},
        {"shift-command-right", {with(kRight, ModifierFlag::command | ModifierFlag::shift)}, {5, 6}},
        {"option-right", {with(kRight, ModifierFlag::option)}, {11, 0}},
        {"option-left", {with(kLeft, ModifierFlag::option)}, {0, 0}},
        {"left collapses a selection to its start",
         {with(kRight, ModifierFlag::shift | ModifierFlag::option), kLeft},
         {5, 0}},
        {"up and down go to the ends of the line", {key(KeyCode::downArrow), key(KeyCode::upArrow)}, {0, 0}},
        {"command-A selects everything", {command("a")}, {0, 11}},
    };
    // Option-Right from 5 passes the space and "world" to reach 11, and Option-Left returns to the
    // start of "hello". Plain Left on the {5, 6} made by Shift-Option-Right collapses to its
    // start, 5, instead of stepping one left of it. Down then Up ends at 0 because in a
    // single-line field they go to the ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldEditor editor;
        editor.setText("hello world");
        editor.setSelectedRange(TextRange{5, 0});
        for (const KeyPress& press : c.presses) {
            // Every press in the sequence must be claimed by the field, with or without modifiers.
            EXPECT_TRUE(editor.keyDown(press));
        }
        EXPECT_EQ(editor.selectedRange(), c.expected);
    }
}

// "wi-fi network" is 13 bytes. A press at 1 anchors the selection, so a drag to 9 gives {1, 8}. A
// drag to 0, before the anchor, gives {0, 1} with the anchor still at 1.
TEST(FieldEditorTest, ThePointerPlacesDragsAndSelectsWords) {
    FieldEditor editor;
    editor.setText("wi-fi network");
    editor.pressAt(1, false);
    editor.dragTo(9);
    EXPECT_EQ(editor.selectedRange(), (TextRange{1, 8}));
    editor.dragTo(0);
    EXPECT_EQ(editor.selectedRange(), (TextRange{0, 1}));
    // A press past the end, at 20, is clamped to the text's length, 13.
    editor.pressAt(20, false);
    EXPECT_EQ(editor.selectedRange(), (TextRange{13, 0}));
    // With the extending flag, a press at 3 selects from 3 to the caret at 13 instead of moving
    // it, giving {3, 10}.
    editor.pressAt(3, true);
    EXPECT_EQ(editor.selectedRange(), (TextRange{3, 10}));
    // Offset 8 lies in "network", which is selected as {6, 7}. Offset 2 is the hyphen of "wi-fi",
    // selected as a one-character word {2, 1}, so the hyphen splits "wi-fi" into separate words.
    editor.selectWordAt(8);
    EXPECT_EQ(editor.selectedRange(), (TextRange{6, 7}));
    editor.selectWordAt(2);
    EXPECT_EQ(editor.selectedRange(), (TextRange{2, 1}));
}

// "abc" is one typing run. Left ends it, "XY" typed at 2 is a second run giving "abXYc", and the
// two Deletes are a third. Three undos therefore step back through "abXYc", "abc" and "", and a
// fourth does nothing.
TEST(FieldEditorTest, UndoGoesBackOneTypingRunAtATime) {
    FieldEditor editor;
    std::vector<std::string> changes;
    editor.setDelegate({.onTextChange = [&](const std::string& text) { changes.push_back(text); }});
    typeText(editor, "abc");
    editor.keyDown(kLeft);
    typeText(editor, "XY");
    editor.keyDown(kDelete);
    editor.keyDown(kDelete);
    ASSERT_EQ(editor.text(), "abc");

    const KeyPress undo = command("z");
    const KeyPress redo = command("Z", ModifierFlag::shift);
    editor.keyDown(undo);
    EXPECT_EQ(editor.text(), "abXYc");
    editor.keyDown(undo);
    EXPECT_EQ(editor.text(), "abc");
    editor.keyDown(undo);
    EXPECT_EQ(editor.text(), "");
    EXPECT_FALSE(editor.canUndo());
    editor.keyDown(undo);
    EXPECT_EQ(editor.text(), "");

    // Redo reapplies the undone runs in their order: first "abc", then "abXYc".
    editor.keyDown(redo);
    EXPECT_EQ(editor.text(), "abc");
    editor.keyDown(redo);
    EXPECT_EQ(editor.text(), "abXYc");
    // A new edit forgets what was undone.
    typeText(editor, "!");
    EXPECT_FALSE(editor.canRedo());
    // onTextChange is called for each edit, so the last text it saw matches the editor's current
    // text.
    EXPECT_EQ(changes.back(), editor.text());

    // Setting the text from outside starts a fresh history.
    editor.setText("fresh");
    EXPECT_FALSE(editor.canUndo());
}

TEST(FieldEditorTest, CutCopyAndPasteGoThroughThePasteboard) {
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    FieldEditor editor;
    editor.setPasteboard(pasteboard);
    editor.setText("Bluetooth");
    EXPECT_TRUE(editor.keyDown(command("a")));
    EXPECT_TRUE(editor.keyDown(command("c")));
    EXPECT_EQ(pasteboard->contents, "Bluetooth");
    // count goes up once per write: the cut below makes it 2, and the empty copy must leave it at
    // 2.
    EXPECT_EQ(pasteboard->count, 1);
    EXPECT_EQ(editor.text(), "Bluetooth");

    // Command-Right sends the caret to 9, the end, so the paste appends a second "Bluetooth".
    editor.keyDown(with(kRight, ModifierFlag::command));
    editor.keyDown(command("v"));
    EXPECT_EQ(editor.text(), "BluetoothBluetooth");

    // Cutting {0, 4} removes "Blue" into the pasteboard and leaves "toothBluetooth".
    editor.setSelectedRange(TextRange{0, 4});
    editor.keyDown(command("x"));
    EXPECT_EQ(editor.text(), "toothBluetooth");
    EXPECT_EQ(pasteboard->contents, "Blue");
    // A cut is one step of its own.
    editor.keyDown(command("z"));
    EXPECT_EQ(editor.text(), "BluetoothBluetooth");

    // Copying an empty selection leaves the pasteboard alone; pasted line breaks become spaces.
    editor.setSelectedRange(TextRange{0, 0});
    editor.keyDown(command("c"));
    EXPECT_EQ(pasteboard->count, 2);
    // Both the CR LF pair and the lone LF each become one space. Pasted at the caret 0, this gives
    // "two lines " in front of the old text.
    pasteboard->contents = "two\r\nlines\n";
    editor.keyDown(command("v"));
    EXPECT_EQ(editor.text(), "two lines BluetoothBluetooth");

    // Without a pasteboard the keys are still the field's, and do nothing.
    FieldEditor alone;
    alone.setText("x");
    EXPECT_TRUE(alone.keyDown(command("a")));
    EXPECT_TRUE(alone.keyDown(command("x")));
    EXPECT_EQ(alone.text(), "x");
}

// onCommand sees each key's selector first and returns true to take it; the editor acts on the
// selector itself only when the delegate declines.
TEST(FieldEditorTest, CommandSelectorsGoToTheDelegateFirst) {
    std::vector<std::string> offered;
    int submits = 0;
    bool takeMoves = false;
    FieldEditor editor;
    editor.setDelegate({.onCommand =
                            [&](std::string_view selector) {
                                offered.emplace_back(selector);
                                return takeMoves && selector == "moveLeft:";
                            },
                        .onSubmit = [&] { ++submits; }});
    editor.setText("ab");

    // Return is claimed because an onSubmit action is set, and that action runs once.
    EXPECT_TRUE(editor.keyDown(key(KeyCode::returnKey, "\r")));
    EXPECT_EQ(submits, 1);
    // Tab, Backtab and Escape are left to the views around the field.
    EXPECT_FALSE(editor.keyDown(key(KeyCode::tab, "\t")));
    EXPECT_FALSE(editor.keyDown(key(KeyCode::tab, "\x19", ModifierFlag::shift)));
    EXPECT_FALSE(editor.keyDown(key(KeyCode::escape, "\x1B")));
    // With the delegate taking moveLeft:, the editor does not move: the caret stays at 2, where
    // setText("ab") left it.
    takeMoves = true;
    EXPECT_TRUE(editor.keyDown(kLeft));
    EXPECT_EQ(editor.selectedRange(), (TextRange{2, 0}));
    // Selectors are offered in the order the keys came, including those for keys the field then
    // passes on.
    EXPECT_EQ(offered, (std::vector<std::string>{"insertNewline:", "insertTab:", "insertBacktab:",
                                                 "cancelOperation:", "moveLeft:"}));

    // Without a submit action Return goes on too; keys with Control type nothing.
    FieldEditor plain;
    // With no onSubmit, Return is not claimed. A Control-modified letter is not claimed either and
    // inserts nothing.
    EXPECT_FALSE(plain.keyDown(key(KeyCode::returnKey, "\r")));
    EXPECT_FALSE(plain.keyDown(key(0, "a", ModifierFlag::control)));
    EXPECT_EQ(plain.text(), "");
}

// With SimInputMethod attached, Option-E on key code 14 marks an accent, and the next E replaces
// the marked text with the composed letter.
TEST(FieldEditorTest, DeadKeysComposeThroughTheInputMethod) {
    FieldEditor editor;
    editor.setInputMethod(std::make_shared<SimInputMethod>());
    std::vector<std::string> changes;
    editor.setDelegate({.onTextChange = [&](const std::string& text) { changes.push_back(text); }});
    const KeyPress optionE = key(14, "e", ModifierFlag::option);
    typeText(editor, "caf");

    // The marked accent is 2 bytes at offset 3, so markedRange is {3, 2}. text() includes the
    // marked bytes, while committedText() leaves them out.
    EXPECT_TRUE(editor.keyDown(optionE));
    EXPECT_EQ(editor.text(), "caf\xC2\xB4");
    EXPECT_EQ(editor.markedRange(), (TextRange{3, 2}));
    EXPECT_EQ(editor.committedText(), "caf");
    EXPECT_TRUE(editor.keyDown(key(14, "e")));
    EXPECT_EQ(editor.text(), "caf\xC3\xA9");
    EXPECT_FALSE(editor.markedRange());
    // The binding never sees the accent on its own.
    EXPECT_EQ(changes, (std::vector<std::string>{"c", "ca", "caf", "caf\xC3\xA9"}));
    // The composed character belongs to the typing run.
    editor.keyDown(command("z"));
    EXPECT_EQ(editor.text(), "");

    // Escape takes the accent away without leaving an undo step; the text stays as it was.
    typeText(editor, "x");
    editor.keyDown(kLeft);
    editor.keyDown(optionE);
    EXPECT_TRUE(editor.keyDown(key(KeyCode::escape, "\x1B")));
    EXPECT_EQ(editor.text(), "x");
    EXPECT_EQ(editor.selectedRange(), (TextRange{0, 0}));
    editor.keyDown(command("z"));
    EXPECT_EQ(editor.text(), "");

    // Losing the focus commits what is marked.
    editor.keyDown(optionE);
    editor.endEditing();
    EXPECT_EQ(editor.committedText(), "\xC2\xB4");
}

}  // namespace field_editor_test
}  // namespace
}  // namespace ombrix::ui
