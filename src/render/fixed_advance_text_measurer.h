// A text measurer for layout tests: every grapheme (a user-perceived character: "é" written as e and a
// combining accent, or a flag, counts once) advances the same fraction of the font size, whatever the
// weight. Deterministic on every machine.
#pragma once

#include "render/text_measurer.h"

namespace ombrix::render {

class FixedAdvanceTextMeasurer final : public TextMeasurer {
public:
    static constexpr double kDefaultAdvance = 0.6;
    static constexpr double kDefaultAscent = 0.8;
    static constexpr double kDefaultDescent = 0.2;

    // Each fraction is of the font size. Negative or non-finite fractions count as 0.
    explicit FixedAdvanceTextMeasurer(double advance = kDefaultAdvance, double ascent = kDefaultAscent,
                                      double descent = kDefaultDescent);

    using TextMeasurer::measure;
    // Ink bounds cover every grapheme that is not white space as a box from the ascent to the baseline.
    TextMetrics measure(std::string_view text, const Font& font) const override;

private:
    double advance_;
    double ascent_;
    double descent_;
};

}  // namespace ombrix::render
