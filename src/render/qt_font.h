// Internal to the render layer: the Qt font behind a `Font`, and the rule for when fonts may be touched.
// Nothing outside src/render includes this header.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <string_view>
#include <vector>

#include "render/font.h"

namespace ombrix::render {

// True when fonts may be used now: the toolkit is set up, or could be set up because this is the main
// thread. Otherwise prints a warning the first time and gives false.
bool fontsAvailable();

// The font for drawing and measuring, sized so that its point size is user-space units on a 72 dpi
// surface. Only after `fontsAvailable()`.
QFont makeQFont(const Font& font);

// Metrics of the font as a 72 dpi surface sees it, so they match what is drawn.
QFontMetricsF makeFontMetrics(const QFont& font);

QString toQString(std::string_view text);

// A piece of one line as drawn: its text and where it starts from the line's origin.
struct TextRun {
    QString text;
    double x = 0;
};

// How a line is drawn with `font`: one run, or with monospaced digits, runs of other characters and one
// run per digit centred in a cell as wide as the widest digit. `width` receives the line's advance.
std::vector<TextRun> layoutRuns(const QString& text, const QFontMetricsF& metrics, bool monospacedDigits,
                                double& width);

}  // namespace ombrix::render
