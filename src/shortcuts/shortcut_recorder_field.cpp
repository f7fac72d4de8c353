/*
 * Implements the recording key cap: clicks, Accessibility presses, key presses, modifier changes,
 * and focus and window changes all lead into startRecording, handleRecordingKey or stopRecording.
 * Those three share isRecording_, heldModifiers_, the systemTaken_ snapshot, the pushed symbolic
 * hot-key mode, the two window subscriptions and the idle task. Each key typed while recording is
 * first checked against the fixed exits and then judged by shortcutVerdict. A refusal keeps the
 * recording going, while an acceptance stops it and then calls onRecord. Drawing, sizing,
 * baselines and the accessibility value all read the same state, so any change that alters the
 * cap's text invalidates the size and redraws.
 */
#include "shortcuts/shortcut_recorder_field.h"

#include <algorithm>
#include <cmath>

#include "platform/application.h"
#include "platform/window.h"
#include "runtime/main_thread.h"
#include "runtime/string_catalog.h"
#include "shortcuts/key_names.h"
#include "shortcuts/spoken_shortcut.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

namespace Key {
constexpr uint16_t h = 4;
constexpr uint16_t returnKey = 36;
constexpr uint16_t tab = 48;
constexpr uint16_t space = 49;
constexpr uint16_t deleteKey = 51;
constexpr uint16_t escape = 53;
constexpr uint16_t keypadEnter = 76;
constexpr uint16_t forwardDelete = 117;
}  // namespace Key

constexpr uint32_t kControlOptionCommand = 0x1900;
constexpr uint64_t kShortcutFlags =
    ModifierFlag::control | ModifierFlag::option | ModifierFlag::shift | ModifierFlag::command;
// The stroke of a recording cap runs half a point inside its edge.
constexpr double kStrokeInset = 0.5;

const char* const kPlaceholder = "Type a shortcut…";

render::Font systemFont() {
    return render::Font{render::Font::kDefaultSize, render::FontWeight::regular, false};
}

render::Font monospacedFont() {
    return render::Font{render::Font::kDefaultSize, render::FontWeight::regular, true};
}

}  // namespace

// Keeps only the four shortcut modifiers, so the exact comparisons below (modifiers == 0, ==
// CarbonModifier::shift) still hold with Caps Lock on: Caps Lock plus ⇧ gives just
// CarbonModifier::shift.
uint32_t carbonModifiers(uint64_t flags) {
    uint32_t bits = 0;
    bits |= (flags & ModifierFlag::control) ? CarbonModifier::control : 0;
    bits |= (flags & ModifierFlag::option) ? CarbonModifier::option : 0;
    bits |= (flags & ModifierFlag::shift) ? CarbonModifier::shift : 0;
    bits |= (flags & ModifierFlag::command) ? CarbonModifier::command : 0;
    return bits;
}

// The tooltip doubles as the Accessibility help text, which accessibilityHelp reads back through
// toolTip().
ShortcutRecorderField::ShortcutRecorderField(Services services)
    : accessibilityName(localized("Panel shortcut")), services_(std::move(services)) {
    setToolTip(localized("Click to record a new shortcut."));
}

ShortcutRecorderField::~ShortcutRecorderField() {
    // Whatever happens to the view, the system's shortcuts never stay off because of it.
    if (symbolicHotKeyMode_ && services_.symbolicHotKeys) {
        services_.symbolicHotKeys->popSymbolicHotKeyMode(*symbolicHotKeyMode_);
    }
    // Cancelling here keeps a pending timeout from running after the field is gone; the destructor
    // does not call onRecordingChange.
    if (idleTask_) {
        idleTask_->cancel();
    }
}

void ShortcutRecorderField::setShortcut(std::optional<KeyCombo> shortcut) {
    // updateView calls this on every render, so the equality check keeps an unchanged shortcut
    // from resizing, redrawing or re-announcing the cap.
    if (shortcut == shortcut_) {
        return;
    }
    shortcut_ = shortcut;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    postAccessibilityValueChanged();
}

void ShortcutRecorderField::setEnvironment(const ui::EnvironmentValues& environment) {
    // Only scheme, contrast and accent change the colours draw resolves; any other environment
    // difference is stored without a redraw.
    const bool redraws = environment.colorScheme != environment_.colorScheme ||
                         environment.colorSchemeContrast != environment_.colorSchemeContrast ||
                         environment.accentColor != environment_.accentColor;
    environment_ = environment;
    if (redraws) {
        setNeedsDisplay();
    }
}

// ---- recording

void ShortcutRecorderField::startRecording() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const std::shared_ptr<Window> host = window();
    // A second start while recording is ignored, and without a window there is nothing to observe,
    // so no recording begins.
    if (isRecording_ || !host) {
        return;
    }
    // The taken set is read once per recording and used by every verdict until it ends; without a
    // symbolic hot-key service it is empty, so nothing is refused as taken by the system.
    systemTaken_ = services_.symbolicHotKeys ? readSystemShortcuts(*services_.symbolicHotKeys)
                                             : std::unordered_set<StoredShortcut>{};
    isRecording_ = true;
    if (services_.symbolicHotKeys) {
        symbolicHotKeyMode_ = services_.symbolicHotKeys->pushSymbolicHotKeyMode(
            kSymbolicHotKeyModeAllDisabledExceptUniversalAccess);
    }
    // The observers capture the field weakly, so a window notification arriving after the field is
    // destroyed does nothing.
    std::weak_ptr<ShortcutRecorderField> weak = weak_from_this();
    auto ends = [weak] {
        if (auto self = weak.lock()) {
            self->windowEndsRecording();
        }
    };
    resignedKey_ = host->observe(WindowNotification::didResignKey, ends);
    willClose_ = host->observe(WindowNotification::willClose, ends);
    restartIdleTimer();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    if (onRecordingChange) {
        onRecordingChange(true);
    }
    postAccessibilityAnnouncement(services_.announcements.get(), localized("Recording. Type a shortcut."));
}

void ShortcutRecorderField::stopRecording(bool deferNotice) {
    // This guard makes stopping idempotent: Escape, focus loss, window notifications, the idle
    // timeout and leaving the window may each arrive here, yet onRecordingChange hears false once
    // per recording.
    if (!isRecording_) {
        return;
    }
    isRecording_ = false;
    // Clearing the held modifiers makes displayText fall back to the stored shortcut instead of
    // glyphs of keys still down.
    heldModifiers_ = 0;
    if (idleTask_) {
        idleTask_->cancel();
        idleTask_.reset();
    }
    if (symbolicHotKeyMode_) {
        if (services_.symbolicHotKeys) {
            services_.symbolicHotKeys->popSymbolicHotKeyMode(*symbolicHotKeyMode_);
        }
        symbolicHotKeyMode_.reset();
    }
    resignedKey_.cancel();
    willClose_.cancel();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    if (!onRecordingChange) {
        return;
    }
    if (deferNotice) {
        // The callback is copied into the task, so the deferred notice does not depend on the
        // field still existing.
        spawn(deliverRecordingEnded(onRecordingChange));
    } else {
        onRecordingChange(false);
    }
}

Task<void> ShortcutRecorderField::deliverRecordingEnded(std::function<void(bool)> onRecordingChange) {
    onRecordingChange(false);
    co_return;
}

void ShortcutRecorderField::restartIdleTimer() {
    if (idleTask_) {
        idleTask_->cancel();
    }
    // Cancelling the previous task first leaves one timer alive; each key or modifier change
    // restarts the full 15 seconds.
    idleTask_ = spawn(idleTimeout(weak_from_this()));
}

Task<void> ShortcutRecorderField::idleTimeout(std::weak_ptr<ShortcutRecorderField> weak) {
    const bool elapsed = co_await sleepFor(kIdleTimeout);
    // An interrupted sleep, or a cancellation that lands after the sleep finished, ends the task
    // without stopping anything, so a replaced timer cannot cut a restarted one short.
    if (!elapsed || co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->stopRecording();
    }
}

void ShortcutRecorderField::windowEndsRecording() {
    stopRecording();
}

void ShortcutRecorderField::handleRecordingKey(const ui::KeyPress& press) {
    // Auto-repeats are dropped before the timer restarts, so holding a key down does not keep a
    // recording open.
    if (press.isRepeat) {
        return;
    }
    restartIdleTimer();
    const uint32_t modifiers = carbonModifiers(press.modifiers);
    const uint16_t key = press.keyCode;
    // The exits are tested before any verdict, so Tab, ⇧Tab, Delete, Forward Delete and Escape
    // without other modifiers can never be recorded.
    if (key == Key::tab && (modifiers == CarbonModifier::shift || modifiers == 0)) {
        stopRecording();
        if (modifiers == 0) {
            selectNextKeyView();
        } else {
            selectPreviousKeyView();
        }
        return;
    }
    if ((key == Key::deleteKey || key == Key::forwardDelete) && modifiers == 0) {
        stopRecording();
        if (onReset) {
            onReset();
        }
        return;
    }
    if (key == Key::escape && modifiers == 0) {
        stopRecording();
        return;
    }
    const KeyCombo combo{key, modifiers};
    // Only a combination the hot-key centre has registered runs here; an unregistered ⌃⌥⌘⌫ goes on
    // to the verdict, which reports it as reserved.
    if ((key == Key::h || key == Key::deleteKey) && modifiers == kControlOptionCommand && services_.hotKeys) {
        if (const std::optional<uint32_t> id = services_.hotKeys->id(combo)) {
            // The combination does what it does outside the recorder.
            stopRecording();
            services_.hotKeys->fire(*id);
            return;
        }
    }
    // For example ⌘K gives needsModifiers, ⇧⌘K appCommand and ⌃⌥K accepted; every refusal returns
    // without stopping, so the person can try again.
    const ShortcutVerdict verdict = shortcutVerdict(combo, systemTaken_);
    if (verdict.kind != ShortcutVerdict::Kind::accepted) {
        if (const std::optional<std::string> sentence = refusalText(verdict, combo)) {
            refuse(*sentence);
        }
        return;
    }
    // Stopping first means onRecordingChange(false) runs before onRecord receives the stored
    // combination.
    stopRecording();
    if (onRecord) {
        onRecord(combo.stored());
    }
}

void ShortcutRecorderField::refuse(const std::string& sentence) {
    if (onRefuse) {
        onRefuse(sentence);
    }
    postAccessibilityAnnouncement(services_.announcements.get(), sentence);
}

std::optional<std::string> ShortcutRecorderField::refusalText(const ShortcutVerdict& verdict,
                                                              const KeyCombo& combo) const {
    using Kind = ShortcutVerdict::Kind;
    const std::string shown = text(combo);
    // Caps Lock and Fn bits are masked off, so they never change which sentence is chosen.
    const uint32_t masked = combo.modifiers & shortcutModifierMask;
    switch (verdict.kind) {
        case Kind::accepted:
        case Kind::modifierOnly:
            return std::nullopt;
        case Kind::needsModifiers:
            // shortcutVerdict gives a function key needsModifiers only with ⌥, ⌥⇧, or no modifier
            // on F1 to F12, so a non-zero mask here means an ⌥ combination and a bare F1 to F12
            // gets the needs-a-modifier sentence.
            if (isFunctionKey(combo.keyCode)) {
                // Only ⌥ and ⌥⇧ refuse a function key that has modifiers at all.
                return masked != 0
                           ? localized("macOS does not allow shortcuts with only ⌥ or ⌥⇧: add ⌘ or ⌃.")
                           : localized("%@ needs a modifier key: add ⌃, ⇧ or ⌘.", {shown});
            }
            // Exactly ⌘ or exactly ⌃ on an ordinary key get their own sentences; any other
            // needsModifiers case, such as ⌥K or ⇧K, gets the general one.
            if (masked == CarbonModifier::command) {
                return localized("%@ would take a command from every app: add ⌥ or ⌃.", {shown});
            }
            if (masked == CarbonModifier::control) {
                return localized("%@ would take a command from every app: add ⌥, ⇧ or ⌘.", {shown});
            }
            return localized("%@ needs ⌘ or ⌃, plus one more modifier key.", {shown});
        case Kind::appCommand:
            return localized("Apps use %@ for their own commands: add ⌥ or ⌃.", {shown});
        case Kind::takenBySystem:
            return localized(
                "macOS already uses %@. You can turn it off in System Settings › Keyboard › Keyboard "
                "Shortcuts.",
                {shown});
        case Kind::reserved:
            // A reserved verdict without a name yields no sentence, so that key is refused
            // silently and recording continues.
            if (verdict.name.empty()) {
                return std::nullopt;
            }
            return localized("%@ is Ombrix’s %@ shortcut.", {shown, verdict.name});
    }
    return std::nullopt;
}

std::string ShortcutRecorderField::text(const KeyCombo& combo) const {
    // Without keyboard layouts the key is shown by number: key code 40 with ⌘ reads as
    // modifierGlyphs of ⌘ followed by #40.
    if (!services_.keyboardLayouts) {
        return modifierGlyphs(combo.modifiers) + "#" + std::to_string(combo.keyCode);
    }
    return shortcutText(combo, *services_.keyboardLayouts);
}

// ---- what the person does

void ShortcutRecorderField::toggleRecording() {
    if (isRecording_) {
        stopRecording();
        return;
    }
    // Taking the focus before starting matters because performKeyEquivalent records only while the
    // field is first responder.
    makeFirstResponder();
    startRecording();
}

void ShortcutRecorderField::mouseDown(const ui::MouseEvent&) {
    toggleRecording();
}

bool ShortcutRecorderField::accessibilityPerformPress() {
    toggleRecording();
    return true;
}

bool ShortcutRecorderField::keyDown(const ui::KeyPress& press) {
    // While recording every key press is consumed, refused or not, so none reaches other views.
    if (isRecording_) {
        handleRecordingKey(press);
        return true;
    }
    const bool starts =
        press.keyCode == Key::returnKey || press.keyCode == Key::space || press.keyCode == Key::keypadEnter;
    // Only the four shortcut modifiers are tested, so Return with Caps Lock on still starts a
    // recording, while ⌘Return returns false and passes on.
    if (starts && (press.modifiers & kShortcutFlags) == 0) {
        startRecording();
        return true;
    }
    return false;
}

bool ShortcutRecorderField::performKeyEquivalent(const ui::KeyPress& press) {
    // A key equivalent is recorded rather than reaching a menu item, a button or the window.
    if (!isRecording_ || !isFirstResponder()) {
        return false;
    }
    handleRecordingKey(press);
    return true;
}

void ShortcutRecorderField::flagsChanged(uint64_t modifiers) {
    if (!isRecording_) {
        return;
    }
    // The held modifiers replace the placeholder on the cap, so the size is invalidated along with
    // the redraw, and the change counts as activity for the idle timer.
    heldModifiers_ = carbonModifiers(modifiers);
    restartIdleTimer();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ShortcutRecorderField::becomeFirstResponder() {
    setNeedsDisplay();
}

void ShortcutRecorderField::resignFirstResponder() {
    // Losing the focus ends a recording, since keys would no longer arrive here.
    stopRecording();
    setNeedsDisplay();
}

void ShortcutRecorderField::viewDidMoveToWindow() {
    if (!window()) {
        stopRecording(true);
    }
}

// ---- what the cap shows

ShortcutRecorderField::DisplayText ShortcutRecorderField::displayText() const {
    if (isRecording_) {
        if (heldModifiers_ == 0) {
            return {localized(kPlaceholder), systemFont(), ui::ShapeStyle::secondary()};
        }
        return {modifierGlyphs(heldModifiers_), monospacedFont(), ui::ShapeStyle::primary()};
    }
    if (!shortcut_) {
        return {localized("None"), systemFont(), ui::ShapeStyle::secondary()};
    }
    return {text(*shortcut_), monospacedFont(), ui::ShapeStyle::primary()};
}

std::optional<Size> ShortcutRecorderField::textSize(const DisplayText& shown) const {
    const render::TextMeasurer* measurer = textMeasurer();
    if (measurer == nullptr) {
        return std::nullopt;
    }
    const render::TextMetrics metrics = measurer->measure(shown.text, shown.font);
    // Both sides are rounded up so fractional metrics never clip the text: 41.2 by 15.6 becomes 42
    // by 16.
    return Size{std::ceil(metrics.width), std::ceil(metrics.height())};
}

std::optional<Size> ShortcutRecorderField::intrinsicContentSize() const {
    const std::optional<Size> shown = textSize(displayText());
    const std::optional<Size> placeholder =
        textSize(DisplayText{localized(kPlaceholder), systemFont(), ui::ShapeStyle::secondary()});
    if (!shown || !placeholder) {
        return std::nullopt;
    }
    // Taking the larger of the shown text and the placeholder keeps the cap from shrinking when a
    // recording starts: a 40-point shortcut with a 90-point placeholder gives 90 + 16 = 106 points
    // wide.
    return Size{std::max(shown->width, placeholder->width) + kHorizontalPadding,
                std::max(shown->height, placeholder->height) + kVerticalPadding};
}

std::optional<double> ShortcutRecorderField::firstBaselineOffsetFromTop(Size size) const {
    const render::TextMeasurer* measurer = textMeasurer();
    if (measurer == nullptr) {
        return std::nullopt;
    }
    const DisplayText shown = displayText();
    const double textHeight = measurer->measure(shown.text, shown.font).height();
    // The text is centred vertically, then the ascent is added, always taken from the monospaced
    // font whatever font the text uses; with a height of 22 and a text height of 16 the baseline
    // is 3 points plus that ascent from the top.
    return (size.height - textHeight) / 2 + measurer->measure(shown.text, monospacedFont()).ascent;
}

std::optional<double> ShortcutRecorderField::lastBaselineOffsetFromBottom(Size size) const {
    const std::optional<double> fromTop = firstBaselineOffsetFromTop(size);
    return fromTop ? std::optional<double>(size.height - *fromTop) : std::nullopt;
}

void ShortcutRecorderField::draw(render::Canvas& canvas, const Rect& bounds) {
    const ui::Shape cap = ui::Shape::roundedRectangle(kCornerRadius);
    if (isRecording_) {
        const render::Color accent = environment_.resolvedAccentColor();
        canvas.fillPath(cap.path(bounds), accent.withAlpha(kRecordingFillAlpha));
        // Insetting the path by half a point and shrinking the radius by the same amount keeps the
        // stroke's centre inside the bounds, with corners that stay parallel to the fill's.
        canvas.strokePath(ui::Shape::roundedRectangle(kCornerRadius - kStrokeInset)
                              .path(bounds.insetBy(kStrokeInset, kStrokeInset)),
                          accent);
    } else {
        canvas.fillPath(cap.path(bounds), ui::ShapeStyle::quaternary().resolveColor(environment_));
    }
    const DisplayText shown = displayText();
    canvas.drawText(shown.text, bounds, shown.font, shown.style.resolveColor(environment_),
                    render::HorizontalAlignment::center, render::VerticalAlignment::center);
}

// ---- assistive apps

std::string ShortcutRecorderField::accessibilityHelp() const {
    return toolTip().value_or("");
}

std::string ShortcutRecorderField::accessibilityValue() const {
    if (isRecording_) {
        // The value follows displayText's states, except that held modifiers are not spoken during
        // a recording.
        return localized(kPlaceholder);
    }
    if (!shortcut_) {
        return localized("None");
    }
    if (!services_.keyboardLayouts) {
        return text(*shortcut_);
    }
    // With layouts the shortcut is given in its spoken form rather than the glyph text drawn on
    // the cap.
    return spokenShortcut(*shortcut_, *services_.keyboardLayouts);
}

}  // namespace ombrix
