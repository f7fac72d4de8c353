/*
 * Measures text without a font engine. It splits the text into graphemes and gives each one the
 * same advance, then scales the stored fractions by the font size to get width, ascent and
 * descent. Ink bounds run from the first to the last grapheme that is not blank.
 */
#include "render/fixed_advance_text_measurer.h"

#include <cmath>

#include "runtime/unicode.h"

namespace ombrix::render {

namespace {

double sanitised(double fraction) {
    return std::isfinite(fraction) && fraction > 0 ? fraction : 0;
}

bool isBlank(std::string_view character) {
    return unicode::isWhitespaceCharacter(character);
}

}  // namespace

FixedAdvanceTextMeasurer::FixedAdvanceTextMeasurer(double advance, double ascent, double descent)
    : advance_(sanitised(advance)), ascent_(sanitised(ascent)), descent_(sanitised(descent)) {}

TextMetrics FixedAdvanceTextMeasurer::measure(std::string_view text, const Font& font) const {
    const double size = sanitised(font.size);
    const std::vector<std::string_view> characters = unicode::characters(text);
    int firstInked = -1;
    int lastInked = -1;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (!isBlank(characters[i])) {
            // firstInked is set only once, while lastInked follows every inked grapheme, so blanks
            // between inked ones stay inside the bounds.
            firstInked = firstInked < 0 ? static_cast<int>(i) : firstInked;
            lastInked = static_cast<int>(i);
        }
    }
    const double step = advance_ * size;
    TextMetrics metrics;
    metrics.width = step * static_cast<double>(characters.size());
    metrics.ascent = ascent_ * size;
    metrics.descent = descent_ * size;
    if (firstInked >= 0) {
        // With advance 0.6 and size 10 the step is 6. For " ab " the first inked index is 1 and
        // the last is 2, giving a box at x 6, width 12, top -8 and height 8, while the width is
        // 24.
        metrics.inkBounds =
            Rect{step * firstInked, -metrics.ascent, step * (lastInked - firstInked + 1), metrics.ascent};
    }
    return metrics;
}

}  // namespace ombrix::render
