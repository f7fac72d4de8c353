// What text is drawn and measured with: a size in points, a weight and whether digits are monospaced.
//
// The face is the render layer's one sans-serif family, `kSystemFontFamily` (system_font.h); weights
// the face lacks fall to the nearest it has. With `monospacedDigits` every
// decimal digit takes the advance of the widest digit (centred in it), so a changing count does not
// make the text around it move.
#pragma once

namespace ombrix::render {

enum class FontWeight { regular, medium, semibold, bold };

struct Font {
    static constexpr double kDefaultSize = 13;

    double size = kDefaultSize;  // points
    FontWeight weight = FontWeight::regular;
    bool monospacedDigits = false;

    bool operator==(const Font&) const = default;
};

}  // namespace ombrix::render
