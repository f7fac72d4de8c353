// FieldLine: how a one-line text field shows its text in the room it has, for the view layer's own field
// and for the AppKit-style fields hosted in the views alike.
//
// Text wider than the room scrolls, as a Mac field does while it is edited: the insertion point (the
// moving end of the selection) stays in view, a little way in from the edge, and the text scrolls back
// when the point moves left of what shows (Home, ←, a click). The scroll is kept between drawings, so
// the text moves only as far as the point needs; it is never further than the text's end allows and is
// gone once the text fits. A field that is not being edited shows its text from the start. Each drawing
// first scrolls for the editor's state then, so a text set from outside, a new selection or a narrower
// field shows the insertion point without the owner asking. Main thread, one per field.
#pragma once

#include <cstddef>
#include <string_view>

#include "render/canvas.h"
#include "render/text_measurer.h"
#include "runtime/geometry.h"
#include "ui/field_editor.h"

namespace ombrix::ui {

class FieldLine {
public:
    // How far past the insertion point a scrolled field shows, so the point is not on the very edge.
    static constexpr double kRevealMargin = 2;
    static constexpr double kCaretWidth = 1;
    static constexpr double kMarkedUnderlineWidth = 1;

    struct Look {
        render::Font font;
        render::Color text;
        render::Color placeholder;
        render::Color selection;
        // The field is being edited: it scrolls to the insertion point (else it shows the start).
        bool isEditing = false;
        // The insertion point blinks here while the selection is empty.
        bool showsCaret = false;
    };

    // Draws the editor's text (or the placeholder, while it is empty) clipped to `area`, its baseline
    // at `baselineY`, with the selection behind it, the marked text underlined and the caret.
    void draw(render::Canvas& canvas, const FieldEditor& editor, std::string_view placeholder,
              const Rect& area, double baselineY, const Look& look,
              const render::TextMeasurer& measurer) const;

    // The character boundary nearest to `x`, for text shown in `area` as scrolled now.
    std::size_t offsetAt(const FieldEditor& editor, double x, const Rect& area, const render::Font& font,
                         const render::TextMeasurer& measurer) const;

    // Scrolls for the editor's state in `room` points; drawing does it too, a field calls it after an
    // edit or a move so that a press that follows lands where the text will show.
    void reveal(const FieldEditor& editor, double room, const render::Font& font, bool isEditing,
                const render::TextMeasurer& measurer) const;

    // How far the text is scrolled to the left, in points.
    double scroll() const { return scroll_; }

private:
    // What a drawing shows follows the editor, so the scroll is worked out as it draws.
    mutable double scroll_ = 0;
};

}  // namespace ombrix::ui
