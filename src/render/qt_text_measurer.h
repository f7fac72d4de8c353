// Measures text with the same fonts a `Canvas` draws with, so a layout made from these numbers fits
// what is drawn. Measuring needs the render layer's toolkit set up (see render_setup.h): the first use
// on the main thread sets it up; on another thread before that, measurements fall back to fixed
// advances of the font size rather than touching fonts. Thread-safe.
#pragma once

#include "render/text_measurer.h"

namespace ombrix::render {

class QtTextMeasurer final : public TextMeasurer {
public:
    // The shared instance.
    static const QtTextMeasurer& shared();

    using TextMeasurer::measure;
    TextMetrics measure(std::string_view text, const Font& font) const override;
};

}  // namespace ombrix::render
