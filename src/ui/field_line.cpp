/*
 * Works out how far a field's text scrolls, draws the text with its selection, marked-text
 * underline and caret at that scroll, and maps a pointer x back to a character boundary. `draw`
 * calls `reveal` first, so the mutable `scroll_` it leaves is what the drawing and a later
 * `offsetAt` both use; before any `reveal` or `draw`, `offsetAt` works with a scroll of zero.
 */
#include "ui/field_line.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/unicode.h"

namespace ombrix::ui {

namespace {

// The selection and the caret span a line's height, measured on text with an ascender and a descender.
constexpr std::string_view kCaretLineSample = "Xg";

double fieldTextWidth(std::string_view text, const render::Font& font, const render::TextMeasurer& measurer) {
    return measurer.measure(text, font).width;
}

}  // namespace

void FieldLine::reveal(const FieldEditor& editor, double room, const render::Font& font, bool isEditing,
                       const render::TextMeasurer& measurer) const {
    const std::string_view text = editor.text();
    const double textWidth = fieldTextWidth(text, font, measurer);
    // Not editing, or text that fits: the scroll drops to zero, which is how a field shows its
    // start again once editing ends.
    if (!isEditing || textWidth <= room) {
        scroll_ = 0;
        return;
    }
    // A selection from the very start (all of it, as Tab into the field makes) shows the start.
    const TextRange selection = editor.selectedRange();
    // Otherwise the moving end is revealed; a select-all of "hello" (location 0, length 5) reveals
    // offset 0, not 5.
    const std::size_t caret = selection.location == 0 && !selection.isEmpty() ? 0 : editor.movingEnd();
    const double caretX = fieldTextWidth(text.substr(0, std::min(caret, text.size())), font, measurer);
    // Caret past the right edge less the margin: scroll until it sits kRevealMargin in. Room 100,
    // caretX 150, scroll 0: 150 > 98, so the scroll becomes 52 and the caret shows at 98.
    if (caretX - scroll_ > room - kRevealMargin) {
        scroll_ = caretX - room + kRevealMargin;
    } else if (caretX < scroll_) {
        scroll_ = caretX;
    }
    // The upper bound is positive here, since this point is reached only when textWidth exceeds
    // room.
    scroll_ = std::clamp(scroll_, 0.0, textWidth - room + kRevealMargin);
}

void FieldLine::draw(render::Canvas& canvas, const FieldEditor& editor, std::string_view placeholder,
                     const Rect& area, double baselineY, const Look& look,
                     const render::TextMeasurer& measurer) const {
    reveal(editor, area.width(), look.font, look.isEditing, measurer);
    const std::string_view text = editor.text();
    // One sample gives the selection and caret a single height whatever the text holds, even when
    // it is empty.
    const render::TextMetrics line = measurer.measure(kCaretLineSample, look.font);
    const double top = baselineY - line.ascent;
    auto xOf = [&](std::size_t offset) {
        return area.minX() - scroll_ +
               fieldTextWidth(text.substr(0, std::min(offset, text.size())), look.font, measurer);
    };

    canvas.save();
    canvas.clipToRect(area);
    const TextRange selection = editor.selectedRange();
    if (!selection.isEmpty()) {
        const double from = xOf(selection.location);
        canvas.fillRect(Rect(from, top, xOf(selection.end()) - from, line.height()), look.selection);
    }
    if (text.empty()) {
        canvas.drawText(placeholder, Point{area.minX(), baselineY}, look.font, look.placeholder);
    } else {
        canvas.drawText(text, Point{area.minX() - scroll_, baselineY}, look.font, look.text);
    }
    if (const std::optional<TextRange> marked = editor.markedRange()) {
        const double from = xOf(marked->location);
        canvas.fillRect(Rect(from, baselineY + 1, xOf(marked->end()) - from, kMarkedUnderlineWidth),
                        look.text);
    }
    // The caret shows only for an empty selection.
    if (look.showsCaret && selection.isEmpty()) {
        canvas.fillRect(Rect(xOf(selection.location), top, kCaretWidth, line.height()), look.text);
    }
    canvas.restore();
}

std::size_t FieldLine::offsetAt(const FieldEditor& editor, double x, const Rect& area,
                                const render::Font& font, const render::TextMeasurer& measurer) const {
    const std::string& text = editor.text();
    const double target = x - area.minX() + scroll_;
    std::size_t best = 0;
    // Offset 0 is the first candidate, its distance the target itself; each cluster's end is tried
    // next, and a tie keeps the earlier boundary because the comparison is strict.
    double bestDistance = std::abs(target);
    for (std::string_view character : unicode::characters(text)) {
        const std::size_t end = static_cast<std::size_t>(character.data() - text.data()) + character.size();
        const double distance =
            std::abs(fieldTextWidth(std::string_view(text).substr(0, end), font, measurer) - target);
        if (distance < bestDistance) {
            best = end;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace ombrix::ui
