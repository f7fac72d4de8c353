/*
 * Implements a one-line editable text field as a graph element. `TextField::body` snapshots the
 * bound text and the wanted focus into a `TextFieldElement`. The element keeps a `FieldEditor`
 * (text, selection, editing) and a `FieldLine` (scroll, drawing, hit offsets) in the node's
 * `FieldState`, which survives each re-render. Presses, keys, inserted text and commands go to the
 * editor, and each one is followed by `edited`, which scrolls the insertion point into view and
 * repaints. The editor writes its changes back through the binding, and focus follows the
 * `isFocused` state in both directions.
 */
#include "ui/text_field.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/control_look.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/element.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/node.h"
#include "ui/detail/reconciler.h"
#include "ui/field_editor.h"
#include "ui/field_line.h"
#include "ui/key_press.h"
#include "ui/platform_environment.h"
#include "ui/pointer_event.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

using detail::Node;

// The width a field takes when offered none.
constexpr double kIdealWidth = 120;
// Room between the bezel and the text, across and along.
constexpr double kVerticalInset = 3;
constexpr double kHorizontalInset = 5;
// The search field's magnifying glass: the room it takes before the text, its lens and handle.
constexpr double kSearchGlassRoom = 20;
constexpr double kSearchLensDiameter = 8;
constexpr double kSearchHandleLength = 3;
constexpr double kFieldBezelCornerRadius = 5;
constexpr double kFieldBezelEdgeWidth = 0.5;
// The focus ring, as focusable views draw it.
constexpr double kFieldFocusRingWidth = 3;
constexpr double kFieldFocusRingOutset = 2;
constexpr double kFieldFocusRingOpacity = 0.5;
// The selection, grey while the field does not have the focus.
constexpr double kInactiveSelectionGrey = 0.85;
// Multiplies the text colour's own alpha, so an already translucent foreground becomes fainter
// still.
constexpr double kDisabledTextOpacity = 0.4;
// A line's height is measured on text with an ascender and a descender.
constexpr const char* kLineSample = "Xg";

// Stored on the node rather than in the element, so the editor's selection, marked text and scroll
// position outlive each re-render of the same field.
struct FieldState final : detail::ElementState {
    FieldEditor editor;
    FieldLine line;
};

class TextFieldElement final : public detail::Element {
public:
    // `value` is the bound text as read by `body`. `wantsFocus` is empty when the field has no
    // `isFocused` state, and then the field never moves the focus on its own.
    TextFieldElement(TextField field, std::string value, std::optional<bool> wantsFocus)
        : field_(std::move(field)), value_(std::move(value)), wantsFocus_(wantsFocus) {}

    std::string name() const override { return "TextField"; }
    // Returning false means every change repaints the field, since its look depends on the node's
    // editor state and not only on the element.
    bool drawsSameAs(const Element&) const override { return false; }

    // The editor gets its delegate, pasteboard and input method before its first text, and the
    // focus request is queued last.
    void inserted(Node& node, detail::Reconciler& reconciler) const override {
        FieldState& state = node.stateAs<FieldState>();
        configure(node, state);
        state.editor.setText(value_);
        followFocus(node, reconciler);
    }
    // Focus follows the binding before anything else. Text is then replaced only when the bound
    // value differs from the editor's committed text, so an update caused by the field's own
    // typing leaves the selection alone.
    void changed(Node& node, const Element&, detail::Reconciler& reconciler) const override {
        followFocus(node, reconciler);
        FieldState& state = node.stateAs<FieldState>();
        configure(node, state);
        // A value set from outside replaces what the field shows; the field's own edits come back equal.
        if (state.editor.committedText() != value_) {
            state.editor.setText(value_);
            reveal(node);
        }
    }

    Size sizeThatFits(Node& node, ProposedSize proposal, detail::LayoutEngine& engine) const override {
        const double width = proposal.width && std::isfinite(*proposal.width) ? *proposal.width : kIdealWidth;
        return Size{std::max(0.0, width), bezelHeight(node, engine.measurer())};
    }
    void placeChildren(Node&, const Rect&, ProposedSize, detail::LayoutEngine&) const override {}
    std::optional<double> baseline(Node& node, Size size, bool, detail::LayoutEngine& engine) const override {
        const render::TextMetrics line = lineMetrics(node, engine.measurer());
        return (size.height - line.height()) / 2 + line.ascent;
    }
    // Leaves room for the focus ring, which reaches 2 + 3 = 5 points beyond the frame.
    double paintOutset() const override { return kFieldFocusRingOutset + kFieldFocusRingWidth; }

    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    // Only primary-button presses go to the field. Other buttons fall through to whatever handles
    // them.
    bool handlesPress(const Node&, const PointerEvent& event) const override {
        return event.button == PointerButton::primary;
    }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        FieldEditor& editor = node.stateAs<FieldState>().editor;
        const std::size_t offset = offsetAt(node, event.location.x);
        // A second click in a row selects the word under the pointer. A single click places the
        // insertion point, or extends the selection when shift is held.
        if (event.clickCount >= 2) {
            editor.selectWordAt(offset);
        } else {
            editor.pressAt(offset, (event.modifiers & ModifierFlag::shift) != 0);
        }
        edited(node);
    }
    void pressMoved(Node& node, const PointerEvent& event) const override {
        node.stateAs<FieldState>().editor.dragTo(offsetAt(node, event.location.x));
        edited(node);
    }

    // A disabled field drops out of the focus order, and the key, text and command handlers below
    // refuse input for the same reason.
    bool isFocusable(const Node& node) const override { return node.environment->isEnabled; }
    // The `isFocused` state is updated on every focus change, including ones made by Tab or a
    // click, so the binding never lags the real focus. Losing focus ends editing in the editor.
    void focusChanged(Node& node, bool focused) const override {
        if (field_.isFocused) {
            field_.isFocused->set(focused);
        }
        FieldEditor& editor = node.stateAs<FieldState>().editor;
        if (focused) {
            // Coming in by Tab selects the text; a click then places the insertion point.
            editor.setSelectedRange(TextRange{0, editor.text().size()});
        } else {
            editor.endEditing();
        }
        edited(node);
    }
    KeyPressResult keyPressed(Node& node, const KeyPress& press) const override {
        if (!node.environment->isEnabled) {
            return KeyPressResult::ignored;
        }
        const bool handled = node.stateAs<FieldState>().editor.keyDown(press);
        edited(node);
        // Keys the editor does not use are reported as ignored, so they can go on to other
        // handlers.
        return handled ? KeyPressResult::handled : KeyPressResult::ignored;
    }
    bool insertText(Node& node, const std::string& text) const override {
        if (!node.environment->isEnabled) {
            return false;
        }
        node.stateAs<FieldState>().editor.insertText(text);
        edited(node);
        return true;
    }
    bool performAction(Node& node, std::string_view action) const override {
        if (!node.environment->isEnabled) {
            return false;
        }
        const bool handled = node.stateAs<FieldState>().editor.doCommand(action);
        edited(node);
        return handled;
    }
    bool hasMarkedText(const Node& node) const override {
        // The state is absent before the node is inserted, and then there is no marked text.
        const FieldState* state = node.stateIf<FieldState>();
        return state != nullptr && state->editor.markedRange().has_value();
    }

    void draw(const Node& node, detail::DrawContext& context) const override {
        const FieldState* state = node.stateIf<FieldState>();
        // Nothing is drawn before the state exists or while the frame is null.
        if (state == nullptr || node.frame.isNull()) {
            return;
        }
        const EnvironmentValues& environment = *node.environment;
        const TextFieldStyle style = environment[textFieldStyleKey];
        render::Canvas& canvas = context.canvas();
        const bool focused = node.core.focusedNode() == &node;
        // The caret and the focus ring appear only when the field holds the focus and the graph is
        // currently showing focus rings. The selection colour depends on holding the focus alone.
        const bool showsActivity = focused && node.core.showsFocusRing();
        drawBezel(node, style, showsActivity, canvas);

        const render::Font font = environment.font.resolved();
        const render::TextMeasurer& measurer = node.core.measurer();
        const render::TextMetrics line = measurer.measure(kLineSample, font);
        const Rect area = textArea(node);
        // The same vertical centring that `baseline` uses, measured within the text area.
        const double baselineY = area.minY() + (area.height() - line.height()) / 2 + line.ascent;
        render::Color color = environment.foregroundStyle.resolveColor(environment);
        if (!environment.isEnabled) {
            color = color.withAlpha(color.a * kDisabledTextOpacity);
        }
        const FieldLine::Look look{
            .font = font,
            .text = color,
            .placeholder = ShapeStyle::tertiary().resolveColor(environment),
            .selection = focused
                             ? environment.resolvedAccentColor().withAlpha(control_look::kSelectionOpacity)
                             : render::Color{kInactiveSelectionGrey, kInactiveSelectionGrey,
                                             kInactiveSelectionGrey, 1},
            .isEditing = focused,
            .showsCaret = showsActivity,
        };
        state->line.draw(canvas, state->editor, field_.placeholder, area, baselineY, look, measurer);
        context.countPrimitive();
    }

    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        AccessibilityNode element;
        element.label = field_.accessibilityLabel.empty() ? field_.placeholder : field_.accessibilityLabel;
        const FieldState* state = node.stateIf<FieldState>();
        // Reports the committed text, which leaves out any uncommitted input-method text. Before
        // insertion it reports the bound value instead.
        element.value = state != nullptr ? state->editor.committedText() : value_;
        // Assistive apps tell what the person can type into by its role, not by its label; a search
        // field is the platform's own kind of field.
        element.role = (*node.environment)[textFieldStyleKey] == TextFieldStyle::search ? "AXSearchField"
                                                                                        : "AXTextField";
        element.frame = node.frame;
        element.source = &node;
        out.push_back(std::move(element));
    }

    // Adds debugging properties: the placeholder always, then the text, the selection as
    // "location,length", and any marked text once the state exists.
    void describe(const Node& node, detail::PropertyList& out) const override {
        out.add("placeholder", field_.placeholder);
        const FieldState* state = node.stateIf<FieldState>();
        if (state == nullptr) {
            return;
        }
        const TextRange selection = state->editor.selectedRange();
        out.add("text", state->editor.text());
        out.add("selection", std::to_string(selection.location) + "," + std::to_string(selection.length));
        if (const std::optional<std::string> marked = state->editor.markedText()) {
            out.add("marked", *marked);
        }
    }

private:
    // Rebuilt on every insert and change, so the editor always calls the newest callbacks and
    // writes to the newest binding. A text change from the editor is written straight into the
    // binding.
    void configure(Node& node, FieldState& state) const {
        const Binding<std::string> binding = field_.text;
        state.editor.setDelegate(FieldEditor::Delegate{
            .onCommand = field_.onCommand,
            .onSubmit = field_.onSubmit,
            .onTextChange = [binding](const std::string& text) { binding.set(text); },
        });
        state.editor.setPasteboard((*node.environment)[pasteboardKey]);
        state.editor.setInputMethod((*node.environment)[inputMethodKey]);
    }

    static render::TextMetrics lineMetrics(const Node& node, const render::TextMeasurer& measurer) {
        return measurer.measure(kLineSample, node.environment->font.resolved());
    }

    // Rounding up keeps the bezel on whole points whatever the font's metrics are.
    static double bezelHeight(const Node& node, const render::TextMeasurer& measurer) {
        return std::ceil(lineMetrics(node, measurer).height()) + 2 * kVerticalInset;
    }

    static Rect textArea(const Node& node) {
        double leading = kHorizontalInset;
        double trailing = kHorizontalInset;
        // The plain style has no insets. The search style leaves 20 points before the text for the
        // glass and 5 after it. The rounded style keeps 5 on both sides.
        switch ((*node.environment)[textFieldStyleKey]) {
            case TextFieldStyle::plain:
                leading = 0;
                trailing = 0;
                break;
            case TextFieldStyle::search:
                leading = kSearchGlassRoom;
                break;
            case TextFieldStyle::rounded:
                break;
        }
        const Rect frame = node.frame;
        // The width stops at zero when the frame is narrower than the insets.
        return Rect(frame.minX() + leading, frame.minY(), std::max(0.0, frame.width() - leading - trailing),
                    frame.height());
    }

    // The character boundary nearest to `x` (graph points).
    static std::size_t offsetAt(const Node& node, double x) {
        // This requires the state to exist, which holds once the node has been inserted.
        const FieldState& state = *node.stateIf<FieldState>();
        return state.line.offsetAt(state.editor, x, textArea(node), node.environment->font.resolved(),
                                   node.core.measurer());
    }

    // Scrolls the insertion point into view.
    static void reveal(Node& node) {
        const FieldState& state = node.stateAs<FieldState>();
        state.line.reveal(state.editor, textArea(node).width(), node.environment->font.resolved(),
                          node.core.focusedNode() == &node, node.core.measurer());
    }

    // After an edit or a move: scrolls the insertion point into view and repaints.
    static void edited(Node& node) {
        reveal(node);
        // Repaints, and also requests layout so the graph runs an update pass.
        node.paintDirty = true;
        node.core.requestLayout();
    }

    void drawBezel(const Node& node, TextFieldStyle style, bool ringShown, render::Canvas& canvas) const {
        const EnvironmentValues& environment = *node.environment;
        const Rect frame = node.frame;
        const bool dark = environment.colorScheme == ColorScheme::dark;
        const render::Color fill = dark ? render::Color{1, 1, 1, 0.1} : render::Color::white();
        const render::Color edge = ShapeStyle::separator().resolveColor(environment);
        double radius = kFieldBezelCornerRadius;
        // The plain style draws no bezel. The search style becomes a capsule with half the height
        // as its radius, then falls through to the rounded style's fill and edge.
        switch (style) {
            case TextFieldStyle::plain:
                break;
            case TextFieldStyle::search:
                radius = frame.height() / 2;
                [[fallthrough]];
            case TextFieldStyle::rounded:
                canvas.fillRoundedRect(frame, radius, fill);
                // Insetting by half the edge width keeps the whole stroke inside the frame.
                canvas.strokeRoundedRect(frame.insetBy(kFieldBezelEdgeWidth / 2, kFieldBezelEdgeWidth / 2),
                                         radius, edge, kFieldBezelEdgeWidth);
                break;
        }
        if (style == TextFieldStyle::search) {
            const render::Color glass = ShapeStyle::secondary().resolveColor(environment);
            // Centres the 8-point lens in the 20-point glass room and nudges it up and left by one
            // point, leaving space for the handle: it starts (20 - 8) / 2 - 1 = 5 points in from
            // the leading edge.
            const double lensX = frame.minX() + (kSearchGlassRoom - kSearchLensDiameter) / 2 - 1;
            const double lensY = frame.midY() - kSearchLensDiameter / 2 - 1;
            canvas.strokeEllipse(Rect(lensX, lensY, kSearchLensDiameter, kSearchLensDiameter), glass, 1.5);
            render::Path handle;
            // The handle starts on the lens's lower-right diagonal, at 0.85 of its diameter, and
            // runs 3 points further along that diagonal.
            const Point from{lensX + kSearchLensDiameter * 0.85, lensY + kSearchLensDiameter * 0.85};
            handle.moveTo(from);
            handle.lineTo(Point{from.x + kSearchHandleLength, from.y + kSearchHandleLength});
            canvas.strokePath(handle, glass, 1.5);
        }
        if (ringShown) {
            render::StrokeStyle ring;
            ring.lineWidth = kFieldFocusRingWidth;
            // The ring sits 2 points outside the frame, and its corner radius grows by the same 2
            // so it stays concentric with the bezel. A plain field gets a ring with the default
            // radius, even though it draws no bezel.
            const Rect outline = frame.insetBy(-kFieldFocusRingOutset, -kFieldFocusRingOutset);
            canvas.strokePath(Shape::roundedRectangle(radius + kFieldFocusRingOutset).path(outline),
                              environment.resolvedAccentColor().withAlpha(kFieldFocusRingOpacity), ring);
        }
    }

    // The focus follows the binding once the update is done: the field takes it when asked, and gives it
    // up when let go.
    void followFocus(Node& node, detail::Reconciler& reconciler) const {
        // Nothing to do without an `isFocused` state, or when the focus already matches what is
        // wanted.
        if (!wantsFocus_ || *wantsFocus_ == (reconciler.core().focusedNode() == &node)) {
            return;
        }
        std::weak_ptr<detail::NodeHandle> weak = node.handle;
        // The focus is changed after the reconciler's update, through a weak handle, because by
        // then the node may be gone or retired.
        reconciler.queue([weak, wanted = *wantsFocus_] {
            auto handle = weak.lock();
            Node* target = handle ? handle->node : nullptr;
            if (target == nullptr || target->retired) {
                return;
            }
            if (wanted) {
                target->core.setFocus(target);
            } else if (target->core.focusedNode() == target) {
                target->core.setFocus(nullptr);
            }
        });
    }

    TextField field_;
    std::string value_;
    std::optional<bool> wantsFocus_;
};

}  // namespace

View TextField::body() const {
    // Read here, so that a new value from outside renders the field again.
    std::string value = text.get();
    // Reading `isFocused` here as well makes a focus request from outside re-render the field, so
    // `followFocus` can act on it.
    const std::optional<bool> wantsFocus = isFocused ? std::optional<bool>(isFocused->get()) : std::nullopt;
    return View(std::make_shared<const TextFieldElement>(*this, std::move(value), wantsFocus));
}

View textField(std::string placeholder, Binding<std::string> text) {
    return TextField{.placeholder = std::move(placeholder), .text = std::move(text)};
}

}  // namespace ombrix::ui
