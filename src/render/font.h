// What text is drawn and measured with: a size in points and a weight.
//
// The face is the render layer's one sans-serif family ("DejaVu Sans" where installed, else the
// toolkit's default); weights the face lacks fall to the nearest it has.
#pragma once

namespace ombrix::render {

enum class FontWeight { regular, medium, semibold, bold };

struct Font {
    static constexpr double kDefaultSize = 13;

    double size = kDefaultSize;  // points
    FontWeight weight = FontWeight::regular;

    bool operator==(const Font&) const = default;
};

}  // namespace ombrix::render
