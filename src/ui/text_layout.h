// How text is broken into lines for a proposed size: the text rules of the view layer.
//
// - Lines break after white space, never inside a word: a word wider than the line takes a line of its
//   own and is cut there with an ellipsis, as the truncation mode says. A line feed always breaks.
//   Trailing white space takes no width.
// - The lines allowed are the line limit, and no more than fit in a proposed height (at least one).
// - When the text needs more, the last line allowed takes the rest of the text and is cut to the width
//   with an ellipsis ("…") at its tail, head or middle, at character boundaries.
// - Before cutting, text may shrink down to its minimum scale factor: the largest scale at which
//   nothing is cut is used, or the minimum when even that is not enough (then it is cut as well).
// - The size is the widest line by the number of lines times the line height (ascent plus descent).
//   An unspecified or infinite width never wraps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/font.h"
#include "render/text_measurer.h"
#include "ui/environment_values.h"
#include "ui/proposed_size.h"

namespace ombrix::ui {

inline constexpr std::string_view kEllipsis = "\u2026";

struct TextLayoutOptions {
    render::Font font{};
    std::optional<int> lineLimit;
    TruncationMode truncation = TruncationMode::tail;
    double minimumScaleFactor = 1;

    bool operator==(const TextLayoutOptions&) const = default;
};

struct TextLine {
    std::string text;
    double width = 0;

    bool operator==(const TextLine&) const = default;
};

struct TextLayout {
    std::vector<TextLine> lines;
    // The font as laid out: the options' font at `scale`.
    render::Font font{};
    double scale = 1;
    double ascent = 0;
    double lineHeight = 0;
    Size size;
    // Something was cut.
    bool truncated = false;

    double firstBaseline() const { return ascent; }
    double lastBaseline() const {
        return lines.empty() ? ascent : static_cast<double>(lines.size() - 1) * lineHeight + ascent;
    }
    // The lines joined by line feeds.
    std::string displayedText() const;
};

// The font, line limit, truncation and shrinking that `environment` gives text.
TextLayoutOptions textLayoutOptions(const EnvironmentValues& environment);

TextLayout layoutText(std::string_view text, const TextLayoutOptions& options, ProposedSize proposal,
                      const render::TextMeasurer& measurer);

// `text` cut to `width` with an ellipsis where `mode` says, or unchanged when it fits.
std::string truncateText(std::string_view text, double width, TruncationMode mode, const render::Font& font,
                         const render::TextMeasurer& measurer);

}  // namespace ombrix::ui
