/*
 * Lays out a system alert as one vertical stack whose sizes all come from the layout constants.
 * `height` adds up the icon, the wrapped headline, the message lines, an optional progress bar and
 * the buttons. `frame` places a panel of that height on a display. The part functions then work
 * from that frame: text runs down from `textTop`, and buttons are placed up from the bottom, so
 * each part sits where `height` left room for it. The headline's line count comes from `wrap` and
 * is worked out again in each function rather than stored.
 */
#include "sim/sim_alert_layout.h"

#include "runtime/unicode.h"

namespace ombrix::SimAlertLayout {

namespace {

// The headline's lines: wrapped at the headline's width.
std::vector<std::string> headlineText(const SimAlertView& alert) {
    return wrap(alert.headline, kHeadlineCharacters);
}

double textTop(const Rect& frame) {
    return frame.minY() + kPadding + kIconSize + kGap;
}

}  // namespace

// Word lengths count characters through unicode::characters, not bytes. For "aa bb cc" at 5, "aa
// bb" fills exactly 5 and adding "cc" would make 8, so the lines are "aa bb" and "cc". Empty text
// gives no lines.
std::vector<std::string> wrap(std::string_view text, size_t characters) {
    std::vector<std::string> lines;
    std::string line;
    size_t lineLength = 0;
    size_t start = 0;
    // Using `<=` lets the pass after the last space still read the final word.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(start, end - start);
        const size_t wordLength = unicode::characters(word).size();
        if (!line.empty() && lineLength + 1 + wordLength > characters) {
            lines.push_back(std::move(line));
            line.clear();
            lineLength = 0;
        }
        if (!line.empty()) {
            line += ' ';
            ++lineLength;
        }
        line += word;
        lineLength += wordLength;
        start = end + 1;
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

double height(const SimAlertView& alert) {
    const double text = static_cast<double>(headlineText(alert).size()) * kHeadlineLineHeight +
                        static_cast<double>(alert.messageLines.size()) * kMessageLineHeight;
    const double progress = alert.showsProgress ? kGap + kProgressHeight : 0;
    const double buttons = static_cast<double>(alert.buttons.size()) * (kButtonHeight + kButtonGap);
    // Every button is counted with a gap after it, but the last one needs none, so one gap is
    // taken off. With one headline line and two buttons: 16+64+10+18+10+72+16-8 = 198.
    return kPadding + kIconSize + kGap + text + progress + kGap + buttons + kPadding - kButtonGap;
}

Rect frame(const SimAlertView& alert, const Rect& display) {
    const double h = height(alert);
    // A little above the middle of the display.
    return Rect(display.midX() - kWidth / 2, display.minY() + (display.height() - h) / 3, kWidth, h);
}

Rect iconFrame(const Rect& frame) {
    return Rect(frame.midX() - kIconSize / 2, frame.minY() + kPadding, kIconSize, kIconSize);
}

std::vector<Rect> headlineLines(const SimAlertView& alert, const Rect& frame) {
    std::vector<Rect> lines;
    double y = textTop(frame);
    for (size_t i = 0; i < headlineText(alert).size(); ++i) {
        lines.emplace_back(frame.minX() + kPadding, y, kWidth - 2 * kPadding, kHeadlineLineHeight);
        y += kHeadlineLineHeight;
    }
    return lines;
}

std::vector<Rect> messageLines(const SimAlertView& alert, const Rect& frame) {
    std::vector<Rect> lines;
    double y = textTop(frame) + static_cast<double>(headlineText(alert).size()) * kHeadlineLineHeight;
    for (size_t i = 0; i < alert.messageLines.size(); ++i) {
        lines.emplace_back(frame.minX() + kPadding, y, kWidth - 2 * kPadding, kMessageLineHeight);
        y += kMessageLineHeight;
    }
    return lines;
}

Rect progressFrame(const SimAlertView& alert, const Rect& frame) {
    const double y = textTop(frame) + static_cast<double>(headlineText(alert).size()) * kHeadlineLineHeight +
                     static_cast<double>(alert.messageLines.size()) * kMessageLineHeight + kGap;
    return Rect(frame.minX() + kPadding, y, kWidth - 2 * kPadding, kProgressHeight);
}

std::vector<Rect> buttonFrames(const SimAlertView& alert, const Rect& frame) {
    std::vector<Rect> buttons;
    // Starts the buttons so the last one ends kPadding above the frame's bottom, which matches the
    // room `height` reserved for them.
    double y = frame.maxY() - kPadding -
               static_cast<double>(alert.buttons.size()) * (kButtonHeight + kButtonGap) + kButtonGap;
    for (size_t i = 0; i < alert.buttons.size(); ++i) {
        buttons.emplace_back(frame.minX() + kPadding, y, kWidth - 2 * kPadding, kButtonHeight);
        y += kButtonHeight + kButtonGap;
    }
    return buttons;
}

}  // namespace ombrix::SimAlertLayout
