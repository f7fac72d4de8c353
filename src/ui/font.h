// The font a view's text and symbols use: a text style of the system's sizes, or a size of its own, with
// a weight and optionally monospaced digits.
//
// Text styles have the Mac's sizes (body 13 points, headline 13 bold, callout 12, ...). A font resolves
// to the render layer's font (`render::Font`) for measuring and drawing.
#pragma once

#include <optional>

#include "render/font.h"

namespace ombrix::ui {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
};

class Font {
public:
    // The body style.
    Font();
    Font(TextStyle style);

    static Font system(double size, render::FontWeight weight = render::FontWeight::regular);

    Font weight(render::FontWeight weight) const;
    Font bold() const { return weight(render::FontWeight::bold); }
    // Every digit takes the same width, so changing numbers do not shift the text around them.
    Font monospacedDigit() const;

    std::optional<TextStyle> style() const { return style_; }
    double size() const { return size_; }
    render::FontWeight resolvedWeight() const { return weight_; }
    bool hasMonospacedDigits() const { return monospacedDigits_; }

    // The render font, its size multiplied by `scale` (text that shrinks to fit uses a scale below 1).
    render::Font resolved(double scale = 1) const;

    bool operator==(const Font&) const = default;

private:
    std::optional<TextStyle> style_;
    double size_ = render::Font::kDefaultSize;
    render::FontWeight weight_ = render::FontWeight::regular;
    bool monospacedDigits_ = false;
};

}  // namespace ombrix::ui
