/*
 * Builds the count badge pictures. The label comes from the count, its measured ink width sets the
 * picture's width, and the pill is drawn onto a new image at the requested scale.
 * `drawChevronCountPill` is also usable on a caller's own canvas and rect; it saves and restores
 * the canvas state around its blend-mode change.
 */
#include "panel/chevron/chevron_count_image.h"

#include <algorithm>
#include <cmath>

#include "panel/chevron/chevron_badge_geometry.h"

namespace ombrix {

namespace {

constexpr double kBadgeFontSize = 8;
constexpr double kImageHeight = 16;
constexpr double kMinImageWidth = 16;
// Room beside the label's ink on a pill.
constexpr double kLabelPadding = 5.8;
// Labels of this many characters or fewer fit the square picture.
constexpr size_t kSquareLabelLength = 2;

render::Color toColor(const RGBAColor& c) {
    return render::Color{c.red, c.green, c.blue, c.alpha};
}

}  // namespace

render::Font chevronBadgeFont() {
    // Built once on first use and returned by value after that.
    static const render::Font font{kBadgeFontSize, render::FontWeight::medium};
    return font;
}

ChevronCountTextLine chevronCountTextLine(const std::string& label, render::Color color,
                                          const render::TextMeasurer& measurer) {
    const render::Font font = chevronBadgeFont();
    return ChevronCountTextLine{label, font, color, measurer.measure(label, font).inkBounds};
}

std::optional<ChevronPicture> makeChevronCountImage(const ChevronBadge& badge,
                                                    const std::optional<RGBAColor>& tint,
                                                    const render::TextMeasurer& measurer, double scale) {
    if (badge.kind != ChevronBadge::Kind::count && badge.kind != ChevronBadge::Kind::templateCount) {
        return std::nullopt;
    }
    const std::string label = chevronCountLabel(badge.count);
    // The label is measured in black, since the colour does not change the ink width.
    const double w = chevronCountTextLine(label, render::Color::black(), measurer).imageBounds.width();
    const double rounded = std::round(w + kLabelPadding);
    // Labels of up to two characters always get the 16 pt square. For "99+" with 12 pt of ink,
    // round(17.8) = 18 is wide enough and kept; a rounded width of 15 for a three-character label
    // falls back to 16.
    const double width =
        rounded >= kMinImageWidth && label.size() > kSquareLabelLength ? rounded : kMinImageWidth;
    // The size is given in pixels: a width of 18 at scale 2 makes an image of 36 × 32.
    auto created = Image::create(static_cast<int>(std::lround(width * scale)),
                                 static_cast<int>(std::lround(kImageHeight * scale)), scale);
    // If the image cannot be made, there is no picture rather than a blank one.
    if (!created.image) {
        return std::nullopt;
    }
    render::Canvas canvas(*created.image);
    drawChevronCountPill(&canvas, Rect(0, 0, width, kImageHeight), badge.kind, tint, label, measurer);
    // Only the template-count badge is marked as a template.
    return ChevronPicture{canvas.image(), badge.kind == ChevronBadge::Kind::templateCount};
}

bool drawChevronCountPill(render::Canvas* canvas, const Rect& rect, ChevronBadge::Kind kind,
                          const std::optional<RGBAColor>& tint, const std::string& label,
                          const render::TextMeasurer& measurer) {
    if (!canvas) {
        return false;
    }
    const bool isTemplate = kind == ChevronBadge::Kind::templateCount;
    const render::Color fill = isTemplate ? render::Color::black() : toColor(tint.value_or(kSystemRed));
    canvas->save();
    // A corner radius of half the height gives the pill semicircular ends.
    canvas->fillRoundedRect(rect, rect.height() / 2, fill);
    render::Color text = render::Color::white();
    if (isTemplate) {
        // The label is cut out of the pill, so the template's tint shows the bar through the digits.
        canvas->setBlendMode(render::BlendMode::destinationOut);
        text = render::Color::black();
    } else if (tint && isLightColour(tint->red, tint->green, tint->blue)) {
        text = render::Color::black();
    }
    const ChevronCountTextLine line = chevronCountTextLine(label, text, measurer);
    const Rect& ink = line.imageBounds;
    // This offsets the origin so the ink's centre falls on the rect's centre. For a rect centred
    // at (9, 8) and ink centred at (3, −3), the origin is (6, 11).
    const Point baseline{rect.midX() - ink.midX(), rect.midY() - ink.midY()};
    canvas->drawText(label, baseline, line.font, text);
    // Restoring undoes the blend mode, so later drawing on a shared canvas is not cut out.
    canvas->restore();
    return true;
}

}  // namespace ombrix
