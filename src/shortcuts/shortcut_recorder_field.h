// ShortcutRecorderField: the key cap in which the person types a new global shortcut.
//
// A click, an Accessibility press, or Return, Space or keypad Enter without modifiers start a recording,
// provided the field is in a window. While it records the field switches the system's symbolic hot keys
// off (and with them every app's hot keys, so their keys reach it), shows the modifiers held, judges each
// key, and refuses an unsuitable combination with a sentence that it hands to `onRefuse` and speaks;
// recording then goes on. The first acceptable combination ends the recording and goes to `onRecord`.
// Escape alone leaves, Delete or Forward Delete alone leave and ask `onReset`, Tab and ⇧Tab leave and
// move the focus, a registered ⌃⌥⌘H or ⌃⌥⌘⌫ leaves and runs its handler, and 15 seconds without a key
// or a modifier change give up.
//
// Whichever way a recording ends, it undoes everything its start did: the symbolic hot-key mode is
// popped, the window observers are removed, the idle task is cancelled, and `onRecordingChange` hears
// false exactly once (before `onRecord`). Leaving the window (the view leaves its graph) tells it from a
// later main-loop task, since the owner may be tearing its views down at that moment.
//
// Main thread only. Made with `std::make_shared` (the idle task holds the field weakly); the
// `ShortcutRecorder` view value makes and updates one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "config/shortcut_choice.h"
#include "platform/announcements.h"
#include "platform/keyboard_layouts.h"
#include "platform/symbolic_hot_keys.h"
#include "render/font.h"
#include "runtime/clock.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"
#include "shortcuts/shortcut_rules.h"
#include "ui/custom_view.h"
#include "ui/environment_values.h"
#include "ui/shape_style.h"

namespace ombrix {

// AppKit modifier flags to Carbon bits: ⌃ ⌥ ⇧ ⌘ only; Caps Lock, Fn, the keypad and Help are dropped.
uint32_t carbonModifiers(uint64_t modifierFlags);

class ShortcutRecorderField : public ui::CustomView,
                              public std::enable_shared_from_this<ShortcutRecorderField> {
public:
    static constexpr Duration kIdleTimeout = seconds(15);
    static constexpr double kCornerRadius = 6;
    // Room around the text: 8 points each side, 3 above and below.
    static constexpr double kHorizontalPadding = 16;
    static constexpr double kVerticalPadding = 6;
    static constexpr double kRecordingFillAlpha = 0.15;

    struct Services {
        std::shared_ptr<SymbolicHotKeys> symbolicHotKeys;
        std::shared_ptr<KeyboardLayouts> keyboardLayouts;
        std::shared_ptr<Announcements> announcements;
        // ⌃⌥⌘H and ⌃⌥⌘⌫ run their handlers from here while the system's hot keys are off; none refuses
        // them as the program's own.
        std::shared_ptr<HotKeyCenter> hotKeys;
    };

    // What the cap shows: the text, its font and its colour.
    struct DisplayText {
        std::string text;
        render::Font font;
        ui::ShapeStyle style;
    };

    explicit ShortcutRecorderField(Services services);
    ~ShortcutRecorderField() override;

    // ---- the owner's inputs
    const std::optional<KeyCombo>& shortcut() const { return shortcut_; }
    // A real change resizes and redraws the cap and posts the value-changed notice.
    void setShortcut(std::optional<KeyCombo> shortcut);
    std::string accessibilityName;
    std::function<void(bool)> onRecordingChange;
    std::function<void(StoredShortcut)> onRecord;
    std::function<void()> onReset;
    std::function<void(std::string)> onRefuse;
    // The colours the cap resolves against (scheme, contrast, accent).
    void setEnvironment(const ui::EnvironmentValues& environment);

    // ---- state
    bool isRecording() const { return isRecording_; }
    uint32_t heldModifiers() const { return heldModifiers_; }
    const std::unordered_set<StoredShortcut>& systemTaken() const { return systemTaken_; }
    bool holdsSymbolicHotKeyMode() const { return symbolicHotKeyMode_.has_value(); }
    bool hasIdleTask() const { return idleTask_.has_value(); }
    bool observesWindow() const { return resignedKey_.isActive() || willClose_.isActive(); }

    void startRecording();
    void stopRecording(bool deferNotice = false);
    void restartIdleTimer();
    // A key-down while recording.
    void handleRecordingKey(const ui::KeyPress& press);
    // The sentence that refuses `combo` for `verdict`; none for an accepted or modifier-only one.
    std::optional<std::string> refusalText(const ShortcutVerdict& verdict, const KeyCombo& combo) const;
    DisplayText displayText() const;
    // The key window resigned or the window closes.
    void windowEndsRecording();

    // ---- the view
    void draw(render::Canvas& canvas, const Rect& bounds) override;
    bool isFlipped() const override { return true; }
    std::optional<Size> intrinsicContentSize() const override;
    std::optional<double> firstBaselineOffsetFromTop(Size size) const override;
    std::optional<double> lastBaselineOffsetFromBottom(Size size) const override;
    bool acceptsFirstResponder() const override { return true; }
    void becomeFirstResponder() override;
    void resignFirstResponder() override;
    void viewDidMoveToWindow() override;
    void mouseDown(const ui::MouseEvent& event) override;
    bool keyDown(const ui::KeyPress& press) override;
    bool performKeyEquivalent(const ui::KeyPress& press) override;
    void flagsChanged(uint64_t modifiers) override;
    bool isAccessibilityElement() const override { return true; }
    std::string accessibilityRole() const override { return "AXButton"; }
    std::string accessibilityLabel() const override { return accessibilityName; }
    std::string accessibilityHelp() const override;
    std::string accessibilityValue() const override;
    bool acceptsAccessibilityPress() const override { return true; }
    bool accessibilityPerformPress() override;

private:
    static Task<void> idleTimeout(std::weak_ptr<ShortcutRecorderField> weak);
    static Task<void> deliverRecordingEnded(std::function<void(bool)> onRecordingChange);

    // A click or an Accessibility press: cancels a recording, else takes the focus and records.
    void toggleRecording();
    void refuse(const std::string& sentence);
    std::string text(const KeyCombo& combo) const;
    // The text's size in the font, each side rounded up; none when the view measures nothing yet.
    std::optional<Size> textSize(const DisplayText& shown) const;

    Services services_;
    std::optional<KeyCombo> shortcut_ = standardPanelCombo;
    ui::EnvironmentValues environment_;
    bool isRecording_ = false;
    uint32_t heldModifiers_ = 0;
    std::unordered_set<StoredShortcut> systemTaken_;
    std::optional<TaskHandle> idleTask_;
    std::optional<SymbolicHotKeyModeToken> symbolicHotKeyMode_;
    Subscription resignedKey_;
    Subscription willClose_;
};

}  // namespace ombrix
