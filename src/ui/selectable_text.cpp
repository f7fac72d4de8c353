/*
 * Shows read-only text whose characters can be selected with the primary pointer and copied. The
 * element keeps its laid-out text and an anchor and caret byte offset in per-node SelectableState.
 * Layout refills that state through a memo, presses and drags move the offsets through offsetAt,
 * and drawing highlights the span between them while the node has focus. Command-A and Command-C
 * go through performAction. Because wrapping and truncation make the shown text differ from the
 * content, copy maps shown offsets back into the source with shownToSourceOffsets.
 */
#include "ui/selectable_text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/application.h"
#include "runtime/unicode.h"
#include "ui/control_look.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/element.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/node.h"
#include "ui/detail/text_layout_memo.h"
#include "ui/key_press.h"
#include "ui/platform_environment.h"
#include "ui/pointer_event.h"
#include "ui/text_layout.h"

namespace ombrix::ui {

namespace {

using detail::Node;

// The anchor stays where a press began and the caret follows the pointer, so either one may be the
// smaller.
struct SelectableState final : detail::ElementState {
    TextLayout layout;
    detail::TextLayoutMemo memo;
    // Byte offsets into the shown text (its lines joined by line feeds).
    std::size_t anchor = 0;
    std::size_t caret = 0;

    std::size_t selectionStart() const { return std::min(anchor, caret); }
    std::size_t selectionEnd() const { return std::max(anchor, caret); }
};

class SelectableTextElement final : public detail::Element {
public:
    explicit SelectableTextElement(std::string text) : text_(std::move(text)) {}

    std::string name() const override { return "SelectableText"; }
    bool drawsSameAs(const Element&) const override { return false; }

    Size sizeThatFits(Node& node, ProposedSize proposal, detail::LayoutEngine& engine) const override {
        return layout(node, proposal, engine.measurer()).size;
    }
    void placeChildren(Node& node, const Rect&, ProposedSize proposal,
                       detail::LayoutEngine& engine) const override {
        SelectableState& state = node.stateAs<SelectableState>();
        const TextLayout& laidOut = layout(node, proposal, engine.measurer());
        // Layout runs on every pass, so the selection survives only as long as the lines are
        // unchanged.
        if (laidOut.lines != state.layout.lines) {
            // Offsets into the old lines mean nothing in the new ones.
            state.anchor = state.caret = 0;
        }
        state.layout = laidOut;
    }
    std::optional<double> baseline(Node& node, Size size, bool first,
                                   detail::LayoutEngine& engine) const override {
        const TextLayout& laidOut = layout(node, ProposedSize(size), engine.measurer());
        // Empty text has no lines and so no baseline.
        if (laidOut.lines.empty()) {
            return std::nullopt;
        }
        return first ? laidOut.firstBaseline() : laidOut.lastBaseline();
    }

    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesPress(const Node&, const PointerEvent& event) const override {
        return event.button == PointerButton::primary;
    }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        SelectableState& state = node.stateAs<SelectableState>();
        const std::size_t offset = offsetAt(node, event.location);
        // With Shift, the existing anchor stays, and the press extends the selection from it;
        // without Shift, the press starts an empty selection at the hit offset.
        if ((event.modifiers & ModifierFlag::shift) == 0) {
            state.anchor = offset;
        }
        state.caret = offset;
        repaint(node);
    }
    void pressMoved(Node& node, const PointerEvent& event) const override {
        // Only the caret follows a drag, so the anchor set in pressBegan stays fixed.
        node.stateAs<SelectableState>().caret = offsetAt(node, event.location);
        repaint(node);
    }

    // Draw shows the highlight only on the focused node; disabled text takes no focus.
    bool isFocusable(const Node& node) const override { return node.environment->isEnabled; }
    void focusChanged(Node& node, bool focused) const override {
        // Losing focus collapses the selection to offset 0, so refocusing shows no stale
        // highlight.
        if (!focused) {
            SelectableState& state = node.stateAs<SelectableState>();
            state.anchor = state.caret = 0;
            repaint(node);
        }
    }
    KeyPressResult keyPressed(Node& node, const KeyPress& press) const override {
        // Only these four modifiers count, so other flags held with Command still match, while
        // Command-Shift-C or Command-Option-A is ignored.
        const uint64_t modifiers =
            press.deviceIndependentModifiers() &
            (ModifierFlag::command | ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option);
        if (modifiers != ModifierFlag::command) {
            return KeyPressResult::ignored;
        }
        // Lowercasing lets the key match whether it reports "a" or "A"; any other key maps to an
        // empty action, which performAction rejects.
        const std::string key = unicode::lowercased(press.charactersIgnoringModifiers);
        const std::string_view action = key == "a" ? "selectAll:" : key == "c" ? "copy:" : "";
        return performAction(node, action) ? KeyPressResult::handled : KeyPressResult::ignored;
    }
    bool performAction(Node& node, std::string_view action) const override {
        SelectableState& state = node.stateAs<SelectableState>();
        if (action == "selectAll:") {
            state.anchor = 0;
            // The end is the byte length of the displayed text, its lines joined by line feeds,
            // not the length of the source.
            state.caret = state.layout.displayedText().size();
            repaint(node);
            return true;
        }
        if (action == "copy:") {
            // Reported as handled even when copy writes nothing (no pasteboard, or an empty
            // selection).
            copy(node, state);
            return true;
        }
        return false;
    }

    void draw(const Node& node, detail::DrawContext& context) const override {
        const SelectableState* state = node.stateIf<SelectableState>();
        if (state == nullptr) {
            return;
        }
        const EnvironmentValues& environment = *node.environment;
        const render::Color color = environment.foregroundStyle.resolveColor(environment);
        const render::Color highlight =
            environment.resolvedAccentColor().withAlpha(control_look::kSelectionOpacity);
        // The text draws either way; the highlight needs both focus and a non-empty selection.
        const bool showsSelection = node.core.focusedNode() == &node && state->anchor != state->caret;
        const TextLayout& laidOut = state->layout;
        const render::TextMeasurer& measurer = node.core.measurer();
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < laidOut.lines.size(); ++i) {
            const TextLine& line = laidOut.lines[i];
            const double x = lineX(node, line);
            const double top = node.frame.minY() + static_cast<double>(i) * laidOut.lineHeight;
            const std::size_t lineEnd = lineStart + line.text.size();
            // Clamping the selection to this line's byte range and rebasing it gives the part on
            // this line. Example: a selection of 3 to 12 over lines of 5 and 8 bytes gives 3 to 5
            // on the first line and 0 to 6 on the second, which starts at 6.
            const std::size_t from = std::clamp(state->selectionStart(), lineStart, lineEnd) - lineStart;
            const std::size_t to = std::clamp(state->selectionEnd(), lineStart, lineEnd) - lineStart;
            if (showsSelection && from < to) {
                const std::string_view shown = line.text;
                // The widths of the prefixes up to from and to give the highlight's left and right
                // edges on the line.
                const double left = measurer.measure(shown.substr(0, from), laidOut.font).width;
                const double right = measurer.measure(shown.substr(0, to), laidOut.font).width;
                context.canvas().fillRect(Rect(x + left, top, right - left, laidOut.lineHeight), highlight);
            }
            context.canvas().drawText(line.text, Point{x, top + laidOut.ascent}, laidOut.font, color);
            // Skips one byte for the line feed that joins lines in the offsets.
            lineStart = lineEnd + 1;
        }
        context.countPrimitive();
    }

    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        AccessibilityNode element;
        element.label = text_;
        element.traits = AccessibilityTrait::staticText;
        element.frame = node.frame;
        element.source = &node;
        if (const SelectableState* state = node.stateIf<SelectableState>()) {
            element.truncated = state->layout.truncated;
        }
        out.push_back(std::move(element));
    }

    void describe(const Node& node, detail::PropertyList& out) const override {
        out.add("content", text_);
        if (const SelectableState* state = node.stateIf<SelectableState>()) {
            out.add("text", state->layout.displayedText());
            out.add("truncated", state->layout.truncated ? "true" : "false");
            // The selection is described as start,length.
            out.add("selection", std::to_string(state->selectionStart()) + "," +
                                     std::to_string(state->selectionEnd() - state->selectionStart()));
        }
    }

private:
    const TextLayout& layout(Node& node, ProposedSize proposal, const render::TextMeasurer& measurer) const {
        return node.stateAs<SelectableState>().memo.layout(text_, textLayoutOptions(*node.environment),
                                                           proposal, measurer);
    }

    static double lineX(const Node& node, const TextLine& line) {
        // Leading alignment falls through to the frame's left edge; centre and trailing place the
        // line by its measured width.
        switch (node.environment->multilineTextAlignment) {
            case TextAlignment::leading:
                break;
            case TextAlignment::center:
                return node.frame.minX() + (node.frame.width() - line.width) / 2;
            case TextAlignment::trailing:
                return node.frame.minX() + node.frame.width() - line.width;
        }
        return node.frame.minX();
    }

    // The character boundary of the shown text nearest to `point` (graph points), on the line under it.
    static std::size_t offsetAt(const Node& node, Point point) {
        const SelectableState& state = *node.stateIf<SelectableState>();
        const TextLayout& laidOut = state.layout;
        // With no lines or a zero line height there is no row to hit, so every point maps to
        // offset 0.
        if (laidOut.lines.empty() || laidOut.lineHeight <= 0) {
            return 0;
        }
        // Points above the first row or below the last clamp to those rows. Example: a line height
        // of 20 and a y 45 below the frame's top give row 2.
        const double row = std::floor((point.y - node.frame.minY()) / laidOut.lineHeight);
        const std::size_t index =
            static_cast<std::size_t>(std::clamp(row, 0.0, static_cast<double>(laidOut.lines.size() - 1)));
        std::size_t lineStart = 0;
        // Adds each earlier line's bytes, plus one for its line feed, to reach this line's
        // starting offset.
        for (std::size_t i = 0; i < index; ++i) {
            lineStart += laidOut.lines[i].text.size() + 1;
        }
        const std::string_view line = laidOut.lines[index].text;
        const double target = point.x - lineX(node, laidOut.lines[index]);
        const render::TextMeasurer& measurer = node.core.measurer();
        // Starts at the line's start, at distance |target|, then tries the end of each whole
        // character, so an offset never splits a character. The nearest prefix width wins, and a
        // tie keeps the earlier boundary.
        std::size_t best = 0;
        double bestDistance = std::abs(target);
        for (std::string_view character : unicode::characters(line)) {
            const std::size_t end =
                static_cast<std::size_t>(character.data() - line.data()) + character.size();
            const double distance =
                std::abs(measurer.measure(line.substr(0, end), laidOut.font).width - target);
            if (distance < bestDistance) {
                best = end;
                bestDistance = distance;
            }
        }
        return lineStart + best;
    }

    void copy(const Node& node, const SelectableState& state) const {
        const std::shared_ptr<Pasteboard> pasteboard = (*node.environment)[pasteboardKey];
        if (!pasteboard || state.anchor == state.caret) {
            return;
        }
        const std::vector<std::size_t> offsets = shownToSourceOffsets(state.layout.displayedText(), text_);
        // Clamping to the last entry keeps offsets past the shown text in range.
        const std::size_t from = offsets[std::min(state.selectionStart(), offsets.size() - 1)];
        const std::size_t to = offsets[std::min(state.selectionEnd(), offsets.size() - 1)];
        // A selection lying wholly inside an ellipsis maps to an empty source range and copies
        // nothing.
        if (from >= to) {
            return;
        }
        pasteboard->clearContents();
        pasteboard->setString(text_.substr(from, to - from));
    }

    static void repaint(Node& node) {
        // Selection changes alter only the picture; the node is marked paint-dirty, and a layout
        // pass is requested so that it is redrawn.
        node.paintDirty = true;
        node.core.requestLayout();
    }

    std::string text_;
};

}  // namespace

View selectableText(std::string content) {
    return View(std::make_shared<const SelectableTextElement>(std::move(content)));
}

// Maps each byte offset of the shown text, 0 through its length, to a byte offset in the source by
// walking both. Matching bytes advance together, an ellipsis jumps to the source's tail, and a
// line feed absorbs the source white space it replaced. Example: source "ab cd" shown as "ab\ncd"
// gives 0, 1, 2, 3, 4, 5, with the line feed standing for the space.
std::vector<std::size_t> shownToSourceOffsets(std::string_view shown, std::string_view source) {
    std::vector<std::size_t> offsets(shown.size() + 1, 0);
    std::size_t s = 0;
    std::size_t d = 0;
    while (d < shown.size()) {
        if (s < source.size() && shown[d] == source[s]) {
            offsets[++d] = ++s;
            continue;
        }
        if (shown.substr(d).starts_with(kEllipsis)) {
            // What follows the ellipsis is the end of the source; the ellipsis hides all before it.
            const std::size_t rest = shown.size() - d - kEllipsis.size();
            // Example: a 10-byte source with 2 bytes shown after the ellipsis resumes at 8, unless
            // s has already passed that point.
            const std::size_t resume = std::max(s, source.size() - std::min(rest, source.size()));
            // Offsets inside the ellipsis's bytes all map to where the source stood before it, so
            // a selection ending inside it copies up to the hidden part.
            for (std::size_t i = 1; i < kEllipsis.size(); ++i) {
                offsets[d + i] = s;
            }
            d += kEllipsis.size();
            s = resume;
            offsets[d] = s;
            continue;
        }
        if (shown[d] == '\n') {
            // A line break stands for the white space it replaced, or for nothing inside a long word.
            while (s < source.size()) {
                const std::string_view next = unicode::characterPrefix(source.substr(s), 1);
                if (!unicode::isWhitespaceCharacter(next)) {
                    break;
                }
                s += next.size();
            }
        }
        // For a line feed and for any other unmatched byte, the shown side advances by one and
        // maps to the current source offset.
        offsets[++d] = s;
    }
    return offsets;
}

}  // namespace ombrix::ui
