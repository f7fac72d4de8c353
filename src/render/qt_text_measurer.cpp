/*
 * Measures text with the same Qt font the render layer draws with, and falls back to the
 * fixed-advance measurer while fonts cannot be used. Width comes from layoutRuns, and ascent and
 * descent from the 72 dpi metrics. Ink bounds are the union of each run's tight box, shifted by
 * that run's offset.
 */
#include "render/qt_text_measurer.h"

#include <cmath>

#include <QRectF>

#include "render/fixed_advance_text_measurer.h"
#include "render/qt_font.h"

namespace ombrix::render {

const QtTextMeasurer& QtTextMeasurer::shared() {
    static const QtTextMeasurer measurer;
    return measurer;
}

TextMetrics QtTextMeasurer::measure(std::string_view text, const Font& font) const {
    // A size that is not positive or not finite gives default metrics before any font is touched.
    if (!std::isfinite(font.size) || font.size <= 0) {
        return TextMetrics{};
    }
    if (!fontsAvailable()) {
        return FixedAdvanceTextMeasurer().measure(text, font);
    }
    const QFontMetricsF metrics = makeFontMetrics(makeQFont(font));
    const QString string = toQString(text);
    TextMetrics result;
    const std::vector<TextRun> runs = layoutRuns(string, metrics, font.monospacedDigits, result.width);
    result.ascent = metrics.ascent();
    result.descent = metrics.descent();
    QRectF ink;
    for (const TextRun& run : runs) {
        const QRectF runInk = metrics.tightBoundingRect(run.text);
        if (!runInk.isEmpty()) {
            ink = ink.united(runInk.translated(run.x, 0));
        }
    }
    if (!ink.isEmpty()) {
        result.inkBounds = Rect{ink.x(), ink.y(), ink.width(), ink.height()};
    }
    return result;
}

}  // namespace ombrix::render
