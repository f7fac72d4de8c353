// PanelTextField: the panel's one-line text fields, the filter field at its top and the inline name
// field of a rename, as an AppKit-style field hosted in the panel's views. The owner's value is rebuilt
// on every render; the field and its coordinator live as long as the view keeps its place, and later
// renders only update them. The owner reaches the field through the control handed to `connect` once.
//
// The panel does not activate its app, so the fields decide for themselves: the name field makes its
// window key when it takes the keyboard, the search field never does. Whether a field has the keyboard
// (enabled, editing and its window key) is reported to `onKeyboardChange` one turn after anything that
// may change it, and only when it changed. While an input method composes, nothing is reported and an
// update leaves the text alone. With `limitsName`, typing past the name rules' limit puts the fitted
// text back, places the caret after the last character kept, and calls `onLimit` before `onEdit`. A
// text pushed in by an update is taken as accepted and not echoed. Command selectors of the name field
// go to `onCommand` (true: handled); the search field has no delegate and passes none.
//
// `PanelFieldRinged` draws the keyboard focus around a field in the theme's colour: a 2-point border, a
// capsule for the search field from macOS 26, else a rounded rectangle (radius 7 before 26, 8 from 26),
// 1 point outside the field before macOS 26 and 2 points from it.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "menubar/os_version_flags.h"
#include "runtime/geometry.h"
#include "ui/custom_view.h"
#include "ui/state.h"
#include "ui/view.h"
#include "ui/view_representable.h"

namespace ombrix {

// A panel text field as its owner drives it.
class PanelFieldControl {
public:
    virtual ~PanelFieldControl() = default;

    // Asked when the field enters a window: whether it takes the keyboard then.
    std::function<bool()> takesFocusWhenAttached;
    std::function<void(bool)> onKeyboardChange;
    // The keyboard state last reported through `onKeyboardChange`.
    bool lastKeyboardReport = false;
    // What the owner hangs on the field when it connects; it lives as long as the field.
    std::shared_ptr<void> connection;

    // The name field makes its window key as it takes the keyboard; the search field never does.
    virtual bool makesWindowKeyOnFocus() const = 0;

    // Gives the field the keyboard; nothing without a window.
    virtual void focusField() = 0;
    // The same, with the caret after the last character.
    virtual void focusFieldAtEnd() = 0;
    // Takes the keyboard away when the field is editing.
    virtual void releaseField() = 0;
    virtual bool hasMarkedText() const = 0;
    // The field holds its window's keyboard focus.
    virtual bool isEditing() const = 0;
    // Enabled, editing, and its window is key.
    virtual bool hasKeyboard() const = 0;
    // The field's bounds in its window (Cocoa, y up); none without a window.
    virtual std::optional<Rect> frameInWindow() const = 0;
    // Reports the keyboard state one turn later, if the field still exists.
    virtual void scheduleKeyboardReport() = 0;

    // What the field shows (marked text included) and its selection, in UTF-16 units as AppKit counts.
    virtual std::string text() const = 0;
    virtual std::size_t caretUTF16() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual double alpha() const = 0;
};

struct PanelTextField final : ui::ViewRepresentable {
    enum class Style { search, name };

    // The height of a shown field.
    static constexpr double kFieldHeight = 22;

    Style style = Style::search;
    std::string text;
    std::string placeholder;
    std::string accessibilityLabel;
    // The tooltip and accessibility help; applied only when the field is made.
    std::optional<std::string> hint;
    // A field not shown stays in the window, fully transparent and without height.
    bool isShown = true;
    bool isEnabled = true;
    bool limitsName = false;
    std::function<bool()> takesFocusWhenAttached;
    std::function<void(std::shared_ptr<PanelFieldControl>)> connect;
    std::function<void(const std::string&)> onEdit;
    std::function<bool(std::string_view)> onCommand;
    std::function<void()> onLimit;
    std::function<void(bool)> onKeyboardChange;

    // The UTF-16 length of the first `characters` characters of `text`: where AppKit puts a caret that the
    // name rules place after that many characters.
    static std::size_t utf16Offset(std::string_view text, std::size_t characters);

    std::shared_ptr<void> makeCoordinator() const override;
    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;
    std::optional<Size> sizeThatFits(ui::ProposedSize proposal, ui::CustomView& view,
                                     const ui::RepresentableContext& context) const override;

private:
    // The placeholder and the colours the field draws with, from the environment.
    void setLook(ui::CustomView& view, const ui::RepresentableContext& context) const;
};

struct PanelFieldRinged {
    enum class Field { name, search };

    static constexpr double kRingWidth = 2;
    static constexpr double kOutset = 2;
    static constexpr double kInsetBefore26 = 1;
    static constexpr double kRadiusBefore26 = 7;
    static constexpr double kRadius = 8;

    Field field = Field::search;
    bool isShown = true;
    OSVersionFlags osVersion;
    // Builds the content with the closure that reports whether the field has the keyboard.
    std::function<ui::View(std::function<void(bool)>)> content;
    ui::State<bool> isRingCandidate{false};

    // How far the ring lies outside the content on each side.
    static double outset(const OSVersionFlags& osVersion);
    // The ring's corner radius for a content `height` high; a capsule's is half the ring's height.
    static double cornerRadius(Field field, const OSVersionFlags& osVersion, double height);

    ui::View body() const;
};

}  // namespace ombrix
