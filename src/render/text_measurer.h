// Text measurement for layout.
//
// A `TextMeasurer` answers how much room one line of text takes at a font. Layout code takes one by
// reference so that tests can hand it a `FixedAdvanceTextMeasurer`, whose answers do not depend on the
// machine's fonts, while the program uses the `QtTextMeasurer`, whose answers match what a `Canvas`
// draws. Text is UTF-8 and measured as one line.
#pragma once

#include <string_view>

#include "render/font.h"
#include "render/geometry.h"

namespace ombrix::render {

struct TextMetrics {
    double width = 0;    // advance of the whole line, in points
    double ascent = 0;   // from the baseline up to the top of the line box
    double descent = 0;  // from the baseline down to the bottom of the line box
    // Bounds of the drawn glyphs ("ink") relative to the line's origin on the baseline, y growing down
    // (so the top of a capital is negative). Empty for empty or blank text.
    Rect inkBounds;

    double height() const { return ascent + descent; }

    bool operator==(const TextMetrics&) const = default;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    virtual TextMetrics measure(std::string_view text, const Font& font) const = 0;
    TextMetrics measure(std::string_view text, double fontSize, FontWeight weight) const {
        return measure(text, Font{fontSize, weight});
    }
};

}  // namespace ombrix::render
