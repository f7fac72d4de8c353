/*
 * Maps each text style to its point size and weight, and builds fonts that either follow a style
 * or carry a size of their own. The derived fonts copy the receiver and change one field, and
 * `resolved` turns one into the render layer's font.
 */
#include "ui/font.h"

namespace ombrix::ui {

namespace {

struct StyleMetrics {
    double size;
    render::FontWeight weight;
};

// Footnote, caption and caption2 share 10 points; the return after the switch gives body's metrics
// to a value outside the enum.
StyleMetrics metricsOf(TextStyle style) {
    using render::FontWeight;
    switch (style) {
        case TextStyle::largeTitle:
            return {26, FontWeight::regular};
        case TextStyle::title:
            return {22, FontWeight::regular};
        case TextStyle::title2:
            return {17, FontWeight::regular};
        case TextStyle::title3:
            return {15, FontWeight::regular};
        case TextStyle::headline:
            return {13, FontWeight::bold};
        case TextStyle::subheadline:
            return {11, FontWeight::regular};
        case TextStyle::body:
            return {13, FontWeight::regular};
        case TextStyle::callout:
            return {12, FontWeight::regular};
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2:
            return {10, FontWeight::regular};
    }
    return {13, FontWeight::regular};
}

}  // namespace

Font::Font() : Font(TextStyle::body) {}

Font::Font(TextStyle style) : style_(style) {
    const StyleMetrics metrics = metricsOf(style);
    size_ = metrics.size;
    weight_ = metrics.weight;
}

Font Font::system(double size, render::FontWeight weight) {
    Font font;
    // Clearing the style marks a size of its own, so `style()` reports none although the body
    // style built the rest.
    font.style_.reset();
    font.size_ = size;
    font.weight_ = weight;
    return font;
}

Font Font::weight(render::FontWeight weight) const {
    Font font = *this;
    font.weight_ = weight;
    return font;
}

Font Font::monospacedDigit() const {
    Font font = *this;
    font.monospacedDigits_ = true;
    return font;
}

// Only the size scales: body at scale 0.5 resolves to 6.5 points, same weight.
render::Font Font::resolved(double scale) const {
    render::Font font;
    font.size = size_ * scale;
    font.weight = weight_;
    font.monospacedDigits = monospacedDigits_;
    return font;
}

}  // namespace ombrix::ui
