/*
 * Lays text out into lines for a proposed size and cuts it with an ellipsis when it does not fit.
 * layoutText runs layoutAtScale at scale 1 and, when that cuts something and the options allow
 * shrinking, at smaller scales found by search. layoutAtScale splits the text at line feeds and
 * hands each paragraph to LineBreaker::wrap. It caps the line count from the line limit and the
 * proposed height, and passes over-wide lines and the last allowed line to truncateText. Lines
 * stay string_views into the caller's text until they are copied into TextLine values.
 */
#include "ui/text_layout.h"

#include <algorithm>
#include <cmath>

#include "runtime/unicode.h"

namespace ombrix::ui {

namespace {

// Binary searches of the best scale stop when they are this close.
constexpr int kScaleSearchSteps = 16;
// Heights that are a whole number of lines up to rounding still hold those lines.
constexpr double kLineFitTolerance = 1e-6;

bool isSpace(std::string_view character) {
    return unicode::isWhitespaceCharacter(character);
}

// Works back over whole characters from unicode::characters, so a multi-byte space is removed in
// one piece; an empty or all-space text gives an empty view.
std::string_view trimTrailingSpace(std::string_view text) {
    std::vector<std::string_view> characters = unicode::characters(text);
    while (!characters.empty() && isSpace(characters.back())) {
        text.remove_suffix(characters.back().size());
        characters.pop_back();
    }
    return text;
}

// Drops whole white-space characters from the front up to the first other character; head and
// middle truncation use it to trim the kept tail.
std::string_view trimLeadingSpace(std::string_view text) {
    for (std::string_view character : unicode::characters(text)) {
        if (!isSpace(character)) {
            break;
        }
        text.remove_prefix(character.size());
    }
    return text;
}

// Holds the font and measurer by reference, so both must outlive the breaker; layoutAtScale builds
// one per scale.
class LineBreaker {
public:
    LineBreaker(const render::Font& font, const render::TextMeasurer& measurer)
        : font_(font), measurer_(measurer) {}

    // Trailing white space is trimmed before measuring, so a line ending in spaces is as wide as
    // its last word.
    double width(std::string_view text) const {
        return measurer_.measure(trimTrailingSpace(text), font_).width;
    }

    // The lines of one paragraph (no line feeds in it) as slices of it.
    std::vector<std::string_view> wrap(std::string_view paragraph, std::optional<double> maxWidth) const {
        // No width, an empty paragraph, or one that already fits stays a single line, so an empty
        // paragraph between two line feeds still yields one empty line.
        if (!maxWidth || paragraph.empty() || width(paragraph) <= *maxWidth) {
            return {paragraph};
        }
        // Tokens: a word and the white space after it.
        struct Token {
            std::size_t wordEnd;
            std::size_t end;
        };
        // Example: "ab cd" gives tokens {2,3} and {5,5}; leading white space gives a first token
        // with an empty word, such as {0,1} for " ab".
        std::vector<Token> tokens;
        std::size_t offset = 0;
        bool inSpace = false;
        std::size_t wordEnd = 0;
        for (std::string_view character : unicode::characters(paragraph)) {
            const bool space = isSpace(character);
            if (!space && inSpace) {
                tokens.push_back({wordEnd, offset});
                inSpace = false;
            }
            offset += character.size();
            if (space && !inSpace) {
                wordEnd = offset - character.size();
                inSpace = true;
            }
        }
        // The last token ends at the paragraph's end; when the paragraph ends in white space, its
        // word ends where that space starts.
        tokens.push_back({inSpace ? wordEnd : offset, offset});

        std::vector<std::string_view> lines;
        std::size_t lineStart = 0;
        std::size_t next = 0;
        while (next < tokens.size()) {
            std::size_t lineEnd = lineStart;
            // Greedy fill: a token joins the line while the text from the line start up to its
            // word's end fits; its trailing space rides along unmeasured.
            while (next < tokens.size() &&
                   width(paragraph.substr(lineStart, tokens[next].wordEnd - lineStart)) <= *maxWidth) {
                lineEnd = tokens[next].end;
                ++next;
            }
            if (lineEnd == lineStart) {
                // The next word alone is too wide: it takes a line of its own, whole, and is cut there
                // rather than broken between its characters.
                lineEnd = tokens[next].end;
                ++next;
            }
            // Lines keep their trailing white space here so they stay contiguous slices of the
            // paragraph; fitLine trims it later.
            lines.push_back(paragraph.substr(lineStart, lineEnd - lineStart));
            lineStart = lineEnd;
        }
        return lines;
    }

private:
    const render::Font& font_;
    const render::TextMeasurer& measurer_;
};

render::Font scaled(const render::Font& font, double scale) {
    render::Font result = font;
    result.size = font.size * scale;
    return result;
}

TextLayout layoutAtScale(std::string_view text, const TextLayoutOptions& options, ProposedSize proposal,
                         const render::TextMeasurer& measurer, double scale) {
    TextLayout layout;
    layout.scale = scale;
    layout.font = scaled(options.font, scale);
    // Empty text gives no lines, a zero size and zero ascent and line height; only the font and
    // scale are set.
    if (text.empty()) {
        return layout;
    }
    // Line metrics come from measuring the empty string in the scaled font, so every line gets the
    // same height whatever its characters.
    const render::TextMetrics metrics = measurer.measure("", layout.font);
    layout.ascent = metrics.ascent;
    layout.lineHeight = metrics.height();
    std::optional<double> maxWidth = proposal.width;
    // An infinite width counts as none, so such text is never wrapped or cut by width.
    if (maxWidth && !std::isfinite(*maxWidth)) {
        maxWidth.reset();
    }
    std::optional<std::size_t> maxLines;
    if (options.lineLimit) {
        // A line limit of zero or less is read as one line.
        maxLines = static_cast<std::size_t>(std::max(*options.lineLimit, 1));
    }
    if (proposal.height && std::isfinite(*proposal.height) && layout.lineHeight > 0) {
        // Example: a line height of 17 and a proposed height of 40 give floor(2.35) = 2 lines, and
        // a height of 10 still gives 1. The tolerance keeps 51/17 at 3 lines when the division
        // lands just under.
        const auto fitting = static_cast<std::size_t>(
            std::max(1.0, std::floor(*proposal.height / layout.lineHeight + kLineFitTolerance)));
        maxLines = std::min(maxLines.value_or(fitting), fitting);
    }

    const LineBreaker breaker(layout.font, measurer);
    // A line holding a word wider than the room is cut to it; a single character stays whole.
    auto fitLine = [&](std::string_view line) {
        const std::string_view trimmed = trimTrailingSpace(line);
        const double width = breaker.width(trimmed);
        if (!maxWidth || width <= *maxWidth || unicode::characterCount(trimmed) <= 1) {
            return TextLine{std::string(trimmed), width};
        }
        layout.truncated = true;
        std::string cut = truncateText(trimmed, *maxWidth, options.truncation, layout.font, measurer);
        const double cutWidth = breaker.width(cut);
        return TextLine{std::move(cut), cutWidth};
    };
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        // Each line feed ends a paragraph, so a trailing line feed leaves an empty last paragraph
        // and an empty last line.
        const std::size_t feed = text.find('\n', start);
        const std::string_view paragraph =
            text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        for (std::string_view line : breaker.wrap(paragraph, maxWidth)) {
            lines.push_back(line);
        }
        if (feed == std::string_view::npos) {
            break;
        }
        start = feed + 1;
    }

    if (maxLines && lines.size() > *maxLines) {
        layout.truncated = true;
        lines.resize(*maxLines);
        // The last line allowed takes the rest of the text, line feeds read as spaces.
        const std::size_t lastStart = static_cast<std::size_t>(lines.back().data() - text.data());
        std::string rest(text.substr(lastStart));
        std::replace(rest.begin(), rest.end(), '\n', ' ');
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            layout.lines.push_back(fitLine(lines[i]));
        }
        // Without a width the rest is kept whole, with only its trailing space trimmed.
        std::string last = maxWidth ? truncateText(rest, *maxWidth, options.truncation, layout.font, measurer)
                                    : std::string(trimTrailingSpace(rest));
        if (options.truncation == TruncationMode::tail && last == trimTrailingSpace(rest) &&
            last.find(kEllipsis) == std::string::npos) {
            // Everything fits on the line, but lines were dropped before it: mark the cut.
            last = std::string(trimTrailingSpace(lines.back())) + std::string(kEllipsis);
        }
        // The last line is measured directly and does not go through fitLine.
        layout.lines.push_back(TextLine{last, breaker.width(last)});
    } else {
        for (std::string_view line : lines) {
            layout.lines.push_back(fitLine(line));
        }
    }
    // The width is that of the widest kept line, and a cut line counts with its cut width.
    for (const TextLine& line : layout.lines) {
        layout.size.width = std::max(layout.size.width, line.width);
    }
    layout.size.height = static_cast<double>(layout.lines.size()) * layout.lineHeight;
    return layout;
}

}  // namespace

std::string TextLayout::displayedText() const {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        joined += (i == 0 ? "" : "\n") + lines[i].text;
    }
    return joined;
}

std::string truncateText(std::string_view text, double width, TruncationMode mode, const render::Font& font,
                         const render::TextMeasurer& measurer) {
    auto measure = [&](std::string_view candidate) { return measurer.measure(candidate, font).width; };
    // Trailing space is trimmed first, so a text that fits once trimmed comes back unchanged and
    // without an ellipsis.
    const std::string_view trimmed = trimTrailingSpace(text);
    if (measure(trimmed) <= width) {
        return std::string(trimmed);
    }
    const std::vector<std::string_view> characters = unicode::characters(trimmed);
    const std::size_t count = characters.size();
    auto prefix = [&](std::size_t n) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < n; ++i) {
            bytes += characters[i].size();
        }
        return trimTrailingSpace(trimmed.substr(0, bytes));
    };
    auto suffix = [&](std::size_t n) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < n; ++i) {
            bytes += characters[count - 1 - i].size();
        }
        return trimLeadingSpace(trimmed.substr(trimmed.size() - bytes));
    };
    // Middle mode keeps the extra character at the front: kept 5 gives 3 characters, the ellipsis,
    // then 2. Spaces next to the ellipsis are trimmed away.
    auto candidate = [&](std::size_t kept) {
        switch (mode) {
            case TruncationMode::tail:
                return std::string(prefix(kept)) + std::string(kEllipsis);
            case TruncationMode::head:
                return std::string(kEllipsis) + std::string(suffix(kept));
            case TruncationMode::middle:
                return std::string(prefix((kept + 1) / 2)) + std::string(kEllipsis) +
                       std::string(suffix(kept / 2));
        }
        return std::string(kEllipsis);
    };
    // The most characters kept that still fit; widths grow with what is kept.
    std::size_t low = 0;
    std::size_t high = count;
    // The upper middle keeps low advancing, and the search relies on a candidate with more
    // characters never being narrower. When even the bare ellipsis is too wide, low stays 0 and
    // the ellipsis alone is returned.
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(candidate(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return candidate(low);
}

TextLayoutOptions textLayoutOptions(const EnvironmentValues& environment) {
    TextLayoutOptions options;
    options.font = environment.font.resolved();
    options.lineLimit = environment.lineLimit;
    options.truncation = environment.truncationMode;
    options.minimumScaleFactor = environment.minimumScaleFactor;
    return options;
}

TextLayout layoutText(std::string_view text, const TextLayoutOptions& options, ProposedSize proposal,
                      const render::TextMeasurer& measurer) {
    TextLayout full = layoutAtScale(text, options, proposal, measurer, 1);
    // A non-finite factor means no shrinking; any other factor is clamped into [0, 1].
    const double minimum =
        std::isfinite(options.minimumScaleFactor) ? std::clamp(options.minimumScaleFactor, 0.0, 1.0) : 1.0;
    // Shrinking is tried only when scale 1 cut something and the factor leaves room below 1.
    if (!full.truncated || minimum >= 1 || minimum <= 0) {
        return full;
    }
    TextLayout smallest = layoutAtScale(text, options, proposal, measurer, minimum);
    // When even the minimum scale cuts, the layout at the minimum is returned, cut.
    if (smallest.truncated) {
        return smallest;
    }
    double low = minimum;
    double high = 1;
    TextLayout best = std::move(smallest);
    // One line shrinks in proportion to its width: try that scale first.
    if (proposal.width && std::isfinite(*proposal.width)) {
        const double natural = measurer.measure(text, options.font).width;
        const double guess = natural > 0 ? *proposal.width / natural : 0;
        if (guess > low && guess < high) {
            TextLayout attempt = layoutAtScale(text, options, proposal, measurer, guess);
            if (!attempt.truncated) {
                return attempt;
            }
        }
    }
    // Otherwise the scale is bisected over [minimum, 1]. Each step halves the interval, and best
    // keeps the largest scale found that cuts nothing, so sixteen steps narrow the interval to (1
    // − minimum)/65536.
    for (int step = 0; step < kScaleSearchSteps; ++step) {
        const double mid = (low + high) / 2;
        TextLayout attempt = layoutAtScale(text, options, proposal, measurer, mid);
        if (attempt.truncated) {
            high = mid;
        } else {
            low = mid;
            best = std::move(attempt);
        }
    }
    return best;
}

}  // namespace ombrix::ui
