// The chevron's count pictures: the text line of a count label in the badge font, the pill drawn
// behind it, and the 16 pt high picture of a count badge in its coloured and its template form.
//
// Main thread (the chevron and the Settings preview draw with them). The measurer decides the label's
// ink bounds; the live program passes the Qt measurer so that what is measured is what is drawn.
#pragma once

#include <optional>
#include <string>

#include "config/rgba_color.h"
#include "notifications/chevron_badge.h"
#include "render/canvas.h"
#include "render/text_measurer.h"
#include "runtime/image.h"

namespace ombrix {

// The system font of 8 pt, medium weight.
render::Font chevronBadgeFont();

// The system colours the badges fall back on, in sRGB.
inline constexpr RGBAColor kSystemRed{1.0, 0.231, 0.188, 1.0};
inline constexpr RGBAColor kSystemGreen{0.204, 0.780, 0.349, 1.0};

// A label typeset in the badge font and one colour, with its ink ("image") bounds: relative to the
// line's origin on the baseline, y down.
struct ChevronCountTextLine {
    std::string label;
    render::Font font;
    render::Color color;
    Rect imageBounds;
};

ChevronCountTextLine chevronCountTextLine(const std::string& label, render::Color color,
                                          const render::TextMeasurer& measurer);

// A picture and whether AppKit tints it like text (a template).
struct ChevronPicture {
    Image image;
    bool isTemplate = false;

    bool operator==(const ChevronPicture&) const = default;
};

// The count picture of a count (coloured) or template-count (template) badge, 16 pt high; none for
// every other badge.
std::optional<ChevronPicture> makeChevronCountImage(const ChevronBadge& badge,
                                                    const std::optional<RGBAColor>& tint,
                                                    const render::TextMeasurer& measurer, double scale = 2);

// Draws a count pill filling `rect`: a rounded pill in the tint (system red without one; black for the
// template form) with the label centred on it, cut out for the template form. False without a canvas.
bool drawChevronCountPill(render::Canvas* canvas, const Rect& rect, ChevronBadge::Kind kind,
                          const std::optional<RGBAColor>& tint, const std::string& label,
                          const render::TextMeasurer& measurer);

}  // namespace ombrix
