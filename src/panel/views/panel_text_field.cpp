/*
 * Implements the panel's one-line text field in two styles: a pill-shaped search field with a
 * magnifying glass, and a name field with a small-radius bezel. It also implements the focus ring
 * that can surround the field. `PanelTextField` is the representable: its coordinator keeps the
 * latest owner values, `makeView` builds the `PanelFieldNSView` and seeds its text, and
 * `updateView` pushes each render's values onto the view. The view keeps text and selection in a
 * `FieldEditor` and draws through a `FieldLine`. Edits pass from the editor's delegate to the
 * coordinator, which enforces the name limit and reports `onEdit`. Keyboard ownership is reported
 * later, from main-loop tasks, and only when it changes.
 */
#include "panel/views/panel_text_field.h"

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "config/personalise_name_rules.h"
#include "platform/application.h"
#include "render/canvas.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/subscription.h"
#include "runtime/unicode.h"
#include "themes/glass_backdrop.h"
#include "themes/panel_environment_values.h"
#include "ui/control_look.h"
#include "ui/field_editor.h"
#include "ui/field_line.h"
#include "ui/platform_environment.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

constexpr double kFontSize = 13;
constexpr double kTextInset = 6;
// The search field's text starts after its magnifying glass.
constexpr double kSearchTextInset = 22;
constexpr double kNameBezelRadius = 5;
constexpr double kEdgeWidth = 0.5;
constexpr double kBaseline = 15;
constexpr double kPlaceholderOpacity = 0.35;
// The magnifying glass: its ring's centre from the field's left edge, its radius, handle and stroke.
constexpr double kMagnifierCentreX = 11;
constexpr double kMagnifierRadius = 4.5;
constexpr double kMagnifierHandle = 3.5;
constexpr double kMagnifierLine = 1.5;
constexpr double kMagnifierOpacity = 0.55;

// Counts UTF-16 code units: a scalar above 0xFFFF takes a surrogate pair. For example, "a"
// followed by U+1F600 is 3 units.
std::size_t utf16Length(std::string_view text) {
    std::size_t length = 0;
    for (char32_t scalar : unicode::scalars(text)) {
        length += scalar > 0xFFFF ? 2 : 1;
    }
    return length;
}

// The byte offset in `text` of a UTF-16 offset, at a scalar boundary.
std::size_t byteOffset(std::string_view text, std::size_t utf16) {
    // Walks the scalars and adds up UTF-16 units and UTF-8 bytes until the units reach the target.
    // An offset that falls inside a surrogate pair rounds up to the end of that scalar, and an
    // offset past the text gives the text's full byte length.
    std::size_t units = 0;
    std::size_t bytes = 0;
    for (std::string_view character : unicode::characters(text)) {
        for (char32_t scalar : unicode::scalars(character)) {
            if (units >= utf16) {
                return bytes;
            }
            units += scalar > 0xFFFF ? 2 : 1;
            // The UTF-8 length of the scalar. For example, U+00E9 takes 2 bytes, so UTF-16 offset
            // 1 in "éx" is byte 2.
            bytes += scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
        }
    }
    return bytes;
}

class PanelFieldNSView;

// One per field, made before it: the latest value of the owner and the text the field last accepted.
struct FieldCoordinator {
    // Replaced on every `updateView`, so the editor's callbacks always use the latest closures and
    // flags.
    PanelTextField parent;
    // The base the name limit compares each new text against. It is seeded at creation, moved
    // forward by each accepted edit, and reset when the owner pushes in a text.
    std::string committed;

    void fieldTextChanged(PanelFieldNSView& field);
};

class PanelFieldNSView : public ui::CustomView,
                         public PanelFieldControl,
                         public std::enable_shared_from_this<PanelFieldNSView> {
public:
    PanelFieldNSView(PanelTextField::Style style, std::weak_ptr<FieldCoordinator> coordinator)
        : style_(style), coordinator_(std::move(coordinator)) {
        // The delegate holds the coordinator only weakly, so the view never keeps it alive. Once
        // the coordinator is gone, edits and commands reach no owner.
        std::weak_ptr<FieldCoordinator> weakCoordinator = coordinator_;
        ui::FieldEditor::Delegate delegate;
        delegate.onTextChange = [this, weakCoordinator](const std::string&) {
            if (auto held = weakCoordinator.lock()) {
                held->fieldTextChanged(*this);
            }
        };
        // The search field has no delegate: its commands never reach the owner.
        if (style == PanelTextField::Style::name) {
            delegate.onCommand = [weakCoordinator](std::string_view selector) {
                auto held = weakCoordinator.lock();
                // A command counts as handled only when the owner has `onCommand` and it returns
                // true.
                return held && held->parent.onCommand && held->parent.onCommand(selector);
            };
        }
        editor_.setDelegate(std::move(delegate));
    }

    ui::FieldEditor& editor() { return editor_; }
    PanelTextField::Style style() const { return style_; }

    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        setNeedsDisplay();
    }
    void setAlpha(double alpha) {
        alpha_ = alpha;
        setNeedsDisplay();
    }
    void setCaretUTF16(std::size_t utf16) {
        // The editor works in byte offsets, so the UTF-16 caret is converted to a byte offset
        // first.
        const std::size_t at = byteOffset(editor_.text(), utf16);
        editor_.setSelectedRange(ui::TextRange{at, 0});
    }
    void setLook(std::string placeholder, ui::ColorScheme scheme, render::Color accent) {
        // A redraw is requested only when the placeholder, scheme or accent actually changed.
        if (placeholder != placeholder_ || scheme != scheme_ || accent != accent_) {
            placeholder_ = std::move(placeholder);
            scheme_ = scheme;
            accent_ = accent;
            setNeedsDisplay();
        }
    }
    const std::string& placeholder() const { return placeholder_; }

    // ---- PanelFieldControl
    bool makesWindowKeyOnFocus() const override { return style_ == PanelTextField::Style::name; }
    void focusField() override {
        // Focus is possible only in a window. The name field first makes its window key, while the
        // search field leaves key status alone. The keyboard report runs later from the main loop,
        // so it sees the first-responder change made below.
        const std::shared_ptr<Window> host = window();
        if (!host) {
            return;
        }
        if (makesWindowKeyOnFocus() && !host->isKeyWindow()) {
            host->makeKeyAndOrderFront();
        }
        scheduleKeyboardReport();
        if (!isEditing()) {
            makeFirstResponder();
        }
    }
    void focusFieldAtEnd() override {
        focusField();
        // The editor's byte length is the end of the text, so the caret lands after the last
        // character.
        editor_.setSelectedRange(ui::TextRange{editor_.text().size(), 0});
    }
    void releaseField() override {
        if (isEditing()) {
            releaseFirstResponder();
        }
    }
    bool hasMarkedText() const override { return editor_.markedRange().has_value(); }
    // Editing means being first responder in a window. A field removed from its window is never
    // editing.
    bool isEditing() const override { return window() != nullptr && isFirstResponder(); }
    bool hasKeyboard() const override {
        const std::shared_ptr<Window> host = window();
        // This is what shows the caret and what `onKeyboardChange` reports: the field is enabled,
        // editing, and in the key window.
        return enabled_ && isEditing() && host && host->isKeyWindow();
    }
    std::optional<Rect> frameInWindow() const override {
        const std::shared_ptr<Window> host = window();
        const std::optional<Rect> frame = frameInGraph();
        if (!host || !frame) {
            return std::nullopt;
        }
        // The y coordinate is flipped against the window's height. A field from 10 to 32 in a
        // 300-point window gets y = 268.
        return Rect(frame->minX(), host->frame().height() - frame->maxY(), frame->width(), frame->height());
    }
    void scheduleKeyboardReport() override {
        std::weak_ptr<PanelFieldNSView> weak = weak_from_this();
        // Posted so the report reads the state after the current event has finished. The weak
        // reference means a field that is gone reports nothing.
        Runtime::current().mainLoop().post([weak] {
            if (auto self = weak.lock()) {
                self->reportKeyboardState();
            }
        });
    }
    std::string text() const override { return editor_.text(); }
    std::size_t caretUTF16() const override {
        // The selection's start is a byte offset, and the UTF-16 length of the text before it is
        // the caret.
        return utf16Length(std::string_view(editor_.text()).substr(0, editor_.selectedRange().location));
    }
    bool isEnabled() const override { return enabled_; }
    double alpha() const override { return alpha_; }

    // A report started from a first main-thread task, so that it runs one turn after the others.
    void scheduleLateKeyboardReport() {
        std::weak_ptr<PanelFieldNSView> weak = weak_from_this();
        Runtime::current().mainLoop().post([weak] {
            if (auto self = weak.lock()) {
                self->scheduleKeyboardReport();
            }
        });
    }

    // ---- the view
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const ui::MouseEvent&) const override { return true; }
    // A press puts the insertion point where it lands (Shift extends the selection, a double press
    // selects the word); a drag selects. The press has given the field the focus already.
    void mouseDown(const ui::MouseEvent& event) override {
        if (!enabled_) {
            return;
        }
        // Without a text measurer no offset can be found, and a press only redraws.
        if (const std::optional<std::size_t> offset = offsetAt(event.location.x)) {
            // Two or more presses select the word under the pointer. A single press places the
            // caret, and Shift extends the selection instead.
            if (event.clickCount >= 2) {
                editor_.selectWordAt(*offset);
            } else {
                editor_.pressAt(*offset, (event.modifiers & ModifierFlag::shift) != 0);
            }
        }
        setNeedsDisplay();
    }
    void mouseDragged(const ui::MouseEvent& event) override {
        // A drag only moves the selection's end while the field is enabled and an offset can be
        // measured.
        if (const std::optional<std::size_t> offset = offsetAt(event.location.x); offset && enabled_) {
            editor_.dragTo(*offset);
            setNeedsDisplay();
        }
    }
    // A disabled field never takes the focus.
    bool acceptsFirstResponder() const override { return enabled_; }
    void becomeFirstResponder() override {
        scheduleKeyboardReport();
        setNeedsDisplay();
    }
    void resignFirstResponder() override {
        // The editing ends: marked text is committed.
        editor_.endEditing();
        scheduleKeyboardReport();
        setNeedsDisplay();
    }
    bool keyDown(const ui::KeyPress& press) override {
        if (!enabled_) {
            // A disabled field reports keys and actions as unhandled.
            return false;
        }
        const bool handled = editor_.keyDown(press);
        setNeedsDisplay();
        return handled;
    }
    bool performAction(std::string_view action) override {
        if (!enabled_) {
            return false;
        }
        const bool handled = editor_.doCommand(action);
        setNeedsDisplay();
        return handled;
    }
    void viewDidMoveToWindow() override {
        // Clears the subscriptions made for the previous window. In a window, it then follows that
        // window's key changes so the keyboard report stays current.
        keyObservations_.clear();
        const std::shared_ptr<Window> host = window();
        if (host) {
            std::weak_ptr<PanelFieldNSView> weak = weak_from_this();
            auto keyWindowChanged = [weak] {
                if (auto self = weak.lock()) {
                    self->scheduleKeyboardReport();
                }
            };
            keyObservations_.push_back(host->observe(WindowNotification::didBecomeKey, keyWindowChanged));
            keyObservations_.push_back(host->observe(WindowNotification::didResignKey, keyWindowChanged));
            // Focusing is posted to the main loop rather than done during attachment. It happens
            // only while the view still exists.
            if (takesFocusWhenAttached && takesFocusWhenAttached()) {
                Runtime::current().mainLoop().post([weak] {
                    if (auto self = weak.lock()) {
                        self->focusField();
                    }
                });
            }
        }
        // A report is scheduled even when the view has no window, so a field taken out of its
        // window reports that it lost the keyboard.
        scheduleKeyboardReport();
    }

    void draw(render::Canvas& canvas, const Rect& bounds) override {
        // A hidden field has alpha 0 and draws nothing, which together with its zero height is how
        // `isShown` hides it.
        if (alpha_ <= 0 || bounds.isEmpty()) {
            return;
        }
        const bool dark = scheme_ == ui::ColorScheme::dark;
        const render::Color fill = dark ? render::Color{1, 1, 1, 0.1} : render::Color::white();
        const render::Color edge = dark ? render::Color{1, 1, 1, 0.2} : render::Color{0, 0, 0, 0.2};
        const render::Color ink = dark ? render::Color{1, 1, 1, 0.85} : render::Color{0, 0, 0, 0.85};
        const bool search = style_ == PanelTextField::Style::search;
        // The search field is a pill: a 22-point-high field gets an 11-point radius. The name
        // field uses a 5-point radius.
        const double radius = search ? bounds.height() / 2 : kNameBezelRadius;
        canvas.fillRoundedRect(bounds, radius, fill);
        // The edge's path is inset by half its width, so the 0.5-point line lies wholly inside the
        // bounds.
        canvas.strokeRoundedRect(bounds.insetBy(kEdgeWidth / 2, kEdgeWidth / 2), radius, edge, kEdgeWidth);
        canvas.save();
        // Clipped so that long text, the selection and the magnifier cannot draw outside the
        // bezel.
        canvas.clipToRect(bounds);
        if (search) {
            drawMagnifier(canvas, bounds, ink.withAlpha(kMagnifierOpacity));
        }
        // Without a text measurer only the bezel and the magnifier are drawn.
        if (const render::TextMeasurer* measurer = textMeasurer()) {
            const ui::FieldLine::Look look{
                .font = fieldFont(),
                .text = enabled_ ? ink : ink.withAlpha(ink.a / 2),
                .placeholder = ink.withAlpha(kPlaceholderOpacity),
                .selection = accent_.withAlpha(ui::control_look::kSelectionOpacity),
                .isEditing = isEditing(),
                .showsCaret = hasKeyboard(),
            };
            line_.draw(canvas, editor_, placeholder_, textArea(bounds), kBaseline, look, *measurer);
        }
        canvas.restore();
    }

private:
    static render::Font fieldFont() { return render::Font{kFontSize, render::FontWeight::regular}; }

    // Where the text shows: after the magnifying glass in the search field, inset from both edges.
    Rect textArea(const Rect& bounds) const {
        // In a 200-point search field the text starts 22 points in and is 172 points wide; in a
        // name field it starts 6 points in and is 188 wide. The width never goes below 0.
        const double leading = style_ == PanelTextField::Style::search ? kSearchTextInset : kTextInset;
        return Rect(bounds.minX() + leading, bounds.minY(),
                    std::max(0.0, bounds.width() - leading - kTextInset), bounds.height());
    }

    std::optional<std::size_t> offsetAt(double x) const {
        const render::TextMeasurer* measurer = textMeasurer();
        if (measurer == nullptr) {
            return std::nullopt;
        }
        // As the next drawing will show the text, so a press lands on the character under it.
        const Rect area = textArea(bounds());
        // The same scroll position the drawing would use is applied before measuring, so a press
        // in scrolled text finds the right character.
        line_.reveal(editor_, area.width(), fieldFont(), isEditing(), *measurer);
        return line_.offsetAt(editor_, x, area, fieldFont(), *measurer);
    }

    // The search field's magnifying glass in the room before its text, as the platform's search field
    // draws it: a ring and a handle running down to the right.
    static void drawMagnifier(render::Canvas& canvas, const Rect& bounds, render::Color color) {
        // The ring's centre sits 11 points from the left edge and 1.5 points above the middle. The
        // handle starts where the ring crosses the 45-degree line, about 3.18 points from the
        // centre on each axis, and runs 3.5 points further down and to the right in flipped
        // coordinates.
        const Point centre{bounds.minX() + kMagnifierCentreX, bounds.midY() - kMagnifierRadius / 3};
        canvas.strokeEllipse(Rect(centre.x - kMagnifierRadius, centre.y - kMagnifierRadius,
                                  2 * kMagnifierRadius, 2 * kMagnifierRadius),
                             color, kMagnifierLine);
        const double reach = kMagnifierRadius / std::numbers::sqrt2;
        render::Path handle;
        handle.moveTo(Point{centre.x + reach, centre.y + reach});
        handle.lineTo(Point{centre.x + reach + kMagnifierHandle, centre.y + reach + kMagnifierHandle});
        canvas.strokePath(handle, color, kMagnifierLine);
    }

    void reportKeyboardState() {
        const bool now = hasKeyboard();
        // Only changes are reported, so repeated scheduling, from focus, key-window and enabled
        // changes, calls `onKeyboardChange` once per actual change.
        if (now == lastKeyboardReport) {
            return;
        }
        lastKeyboardReport = now;
        if (onKeyboardChange) {
            onKeyboardChange(now);
        }
    }

    PanelTextField::Style style_;
    std::weak_ptr<FieldCoordinator> coordinator_;
    ui::FieldEditor editor_;
    ui::FieldLine line_;
    bool enabled_ = true;
    double alpha_ = 1;
    std::string placeholder_;
    ui::ColorScheme scheme_ = ui::ColorScheme::light;
    render::Color accent_;
    std::vector<Subscription> keyObservations_;
};

void FieldCoordinator::fieldTextChanged(PanelFieldNSView& field) {
    // Nothing is reported while an input method composes.
    if (field.hasMarkedText()) {
        return;
    }
    std::string text = field.editor().text();
    // For a name field, an edit that overflows is cut back to the fitted text. The fitted caret is
    // converted from characters to UTF-16, `onLimit` is called, and the cut text is what gets
    // reported.
    if (parent.limitsName) {
        if (std::optional<PersonaliseNameRules::Overflow> fitted =
                PersonaliseNameRules::overflow(committed, text)) {
            field.editor().setText(fitted->text);
            field.setCaretUTF16(PanelTextField::utf16Offset(fitted->text, fitted->caret));
            if (parent.onLimit) {
                parent.onLimit();
            }
            text = fitted->text;
        }
    }
    // The reported text becomes the new base for the next edit's limit check.
    committed = text;
    if (parent.onEdit) {
        parent.onEdit(text);
    }
}

}  // namespace

void PanelTextField::setLook(ui::CustomView& view, const ui::RepresentableContext& context) const {
    const ui::EnvironmentValues* environment = context.environment;
    // Without an environment the field draws in the light scheme with a default colour for the
    // accent.
    static_cast<PanelFieldNSView&>(view).setLook(
        placeholder, environment != nullptr ? environment->colorScheme : ui::ColorScheme::light,
        environment != nullptr ? environment->resolvedAccentColor() : render::Color{});
}

std::size_t PanelTextField::utf16Offset(std::string_view text, std::size_t characters) {
    // Turns a count of characters into a UTF-16 offset. For example, 2 characters of "a", U+1F600,
    // "b" is 3 units.
    return utf16Length(unicode::characterPrefix(text, characters));
}

std::shared_ptr<void> PanelTextField::makeCoordinator() const {
    auto coordinator = std::make_shared<FieldCoordinator>();
    // The coordinator starts with a copy of this representable and is refreshed by each
    // `updateView`.
    coordinator->parent = *this;
    return coordinator;
}

std::shared_ptr<ui::CustomView> PanelTextField::makeView(const ui::RepresentableContext& context) const {
    // The context's coordinator may be absent. The view is still built, but its edits and commands
    // then reach no owner.
    auto coordinator = std::static_pointer_cast<FieldCoordinator>(context.coordinator);
    auto field = std::make_shared<PanelFieldNSView>(style, coordinator);
    field->onKeyboardChange = onKeyboardChange;
    setLook(*field, context);
    // The hint becomes the tooltip only when the view is created.
    if (hint) {
        field->setToolTip(hint);
    }
    field->takesFocusWhenAttached = takesFocusWhenAttached;
    if (coordinator) {
        // The initial text becomes the limit's base before it is put into the editor.
        coordinator->committed = text;
    }
    field->editor().setText(text);
    // Hands the new view to the owner through `connect`.
    if (connect) {
        connect(field);
    }
    return field;
}

void PanelTextField::updateView(ui::CustomView& view, const ui::RepresentableContext& context) const {
    auto& field = static_cast<PanelFieldNSView&>(view);
    auto* coordinator = context.coordinatorAs<FieldCoordinator>();
    if (coordinator != nullptr) {
        // The coordinator takes this render's values, so the next edit sees the current `onEdit`,
        // `onLimit`, `onCommand` and `limitsName`.
        coordinator->parent = *this;
    }
    field.takesFocusWhenAttached = takesFocusWhenAttached;
    field.onKeyboardChange = onKeyboardChange;
    if (context.environment != nullptr) {
        // The pasteboard and input method are taken from the environment again on each update.
        field.editor().setPasteboard((*context.environment)[ui::pasteboardKey]);
        field.editor().setInputMethod((*context.environment)[ui::inputMethodKey]);
    }
    // An input method's composition is left alone; a text pushed in is accepted, not echoed.
    if (!field.hasMarkedText() && field.editor().text() != text) {
        field.editor().setText(text);
        if (coordinator != nullptr) {
            // The pushed text becomes the limit's base, so the next edit is measured against it
            // rather than against older typing.
            coordinator->committed = text;
        }
        field.setNeedsDisplay();
    }
    setLook(field, context);
    if (field.isEnabled() != isEnabled) {
        field.setEnabled(isEnabled);
        // Enabling changes whether the field has the keyboard. The report is posted one turn later
        // than the others, so it runs after them.
        field.scheduleLateKeyboardReport();
    }
    // Hiding uses alpha 0 together with the zero height from `sizeThatFits`.
    const double alpha = isShown ? 1.0 : 0.0;
    if (field.alpha() != alpha) {
        field.setAlpha(alpha);
    }
}

std::optional<Size> PanelTextField::sizeThatFits(ui::ProposedSize proposal, ui::CustomView&,
                                                 const ui::RepresentableContext&) const {
    // Takes the proposed width when it is finite and clamps it at 0. A missing or infinite width
    // gives 0, and a hidden field is 0 high.
    const double width =
        proposal.width && std::isfinite(*proposal.width) ? std::max(0.0, *proposal.width) : 0.0;
    return Size{width, isShown ? kFieldHeight : 0.0};
}

double PanelFieldRinged::outset(const OSVersionFlags& osVersion) {
    // Without Liquid Glass the ring sits `kInsetBefore26` points closer to the field.
    return kOutset - (osVersion.hasLiquidGlass() ? 0.0 : kInsetBefore26);
}

double PanelFieldRinged::cornerRadius(Field field, const OSVersionFlags& osVersion, double height) {
    if (osVersion.hasLiquidGlass()) {
        // With Liquid Glass the search ring is a pill of half its outer height: a 22-point field
        // with a 3-point outset gives 14. The name ring uses `kRadius`, and earlier systems use
        // `kRadiusBefore26` for both.
        return field == Field::search ? (height + 2 * outset(osVersion)) / 2 : kRadius;
    }
    return kRadiusBefore26;
}

ui::View PanelFieldRinged::body() const {
    const ui::State<bool> candidate = isRingCandidate;
    // The content receives a setter through which it reports whether it wants a ring. The state is
    // captured by value so the setter can still update it after this body is built.
    ui::View inner = content ? content([candidate](bool has) { candidate.set(has); }) : ui::View();
    // No ring is drawn while the field is hidden or has not declared itself a candidate.
    if (!isShown || !isRingCandidate.get()) {
        return inner;
    }
    const double out = outset(osVersion);
    const Field kind = field;
    const OSVersionFlags version = osVersion;
    const ui::ShapeStyle colour = ui::environment()[panelFocusRing];
    render::StrokeStyle stroke;
    stroke.lineWidth = kRingWidth;
    // The ring is drawn inside a rectangle `out` points larger than the field on every side.
    const ui::Shape ring = ui::Shape::custom("focusRing", [kind, version, out](const Rect& rect) {
        // The path is inset by half the ring's width, so the whole stroke lies within the outer
        // rectangle.
        const Rect outer = rect.insetBy(-out, -out);
        const Rect inside = outer.insetBy(kRingWidth / 2, kRingWidth / 2);
        // The radius shrinks by half the stroke so that the stroke's outer edge follows the
        // intended corner. It never goes below 0.
        const double radius = std::max(0.0, cornerRadius(kind, version, rect.height()) - kRingWidth / 2);
        render::Path path;
        ui::addRoundedRect(path, inside, ui::CornerRadii{radius, radius, radius, radius},
                           ui::RoundedCornerStyle::continuous);
        return path;
    });
    // The ring takes no hits and is hidden from VoiceOver, so clicks and accessibility reach the
    // field beneath it.
    return inner.overlay(ring.stroke(colour, stroke).allowsHitTesting(false).accessibilityHidden());
}

}  // namespace ombrix
