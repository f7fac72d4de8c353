// Text fields: one line of text the person edits, bound to a value.
//
// A click puts the insertion point where it lands (Shift extends the selection, a drag selects, a
// double click selects a word) and gives the field the keyboard focus; Tab into the field selects its
// text. Editing is the field editor's (field_editor.h): characters, selection, undo, ⌘X/C/V/A/Z/⇧⌘Z
// through the pasteboard, marked text through the input method, and command selectors offered to
// `onCommand` first. The binding is set on every edit of the committed text (marked text is not part
// of the value until it is committed); a new value from outside replaces the field's text. Return
// runs `onSubmit`; without one, and for Tab and Escape, the key goes on to the views around (the
// key-view loop, the default and cancel buttons). While the field holds marked text it gets every key
// before keyboard shortcuts. The pasteboard and the input method come from the environment
// (platform_environment.h), which the hosting view fills.
//
// The field takes the width it is offered (an ideal width when offered none) and one line's height.
// Its look comes from `textFieldStyleKey`:
//   rounded   the text on a light rounded bezel with a hairline edge (the default)
//   plain     the text alone
//   search    a capsule with a magnifying glass before the text
// The placeholder shows, dimmed, while the field is empty. A long text scrolls so that the insertion
// point stays in view. To accessibility the field is one text field element ("AXTextField", a search
// field "AXSearchField") labelled with its placeholder, its value the text.
//
//   ui::TextField{.placeholder = "Name", .text = name.binding(), .onSubmit = [model] { model->save(); }}
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/binding.h"
#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class TextFieldStyle { rounded, plain, search };

inline const EnvironmentKey<TextFieldStyle> textFieldStyleKey{TextFieldStyle::rounded};

struct TextField {
    std::string placeholder;
    Binding<std::string> text;
    std::function<void()> onSubmit{};
    // Offered each command selector ("insertNewline:", "cancelOperation:", "moveUp:", ...) first; true
    // when it handled it.
    std::function<bool(std::string_view selector)> onCommand{};
    // What assistive apps call the field; empty: its placeholder.
    std::string accessibilityLabel{};
    // The keyboard focus of the field itself, both ways (a `FocusState<bool>`'s binding); none: not
    // followed.
    std::optional<Binding<bool>> isFocused{};

    View body() const;
};

View textField(std::string placeholder, Binding<std::string> text);

}  // namespace ombrix::ui
