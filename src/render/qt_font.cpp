#include "render/qt_font.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include "render/qt_image_bridge.h"
#include "render/render_setup.h"
#include "render/system_font.h"
#include "runtime/log.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRIX_FONT_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OMBRIX_FONT_LSAN 1
#endif
#ifdef OMBRIX_FONT_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace ombrix::render {

namespace {

// The first look-up fills Qt's font database, and fontconfig keeps a few blocks of its configuration
// for the rest of the process without a pointer LeakSanitizer can see. They are left out of the leak
// check here, where they are made: matching them against a suppression at exit would start the
// symbolizer on the whole binary, which costs each test process more than a second.
QString lookUpFontFamily() {
    const QString preferred = toQString(kSystemFontFamily);
    QString fallback;
    {
#ifdef OMBRIX_FONT_LSAN
        __lsan::ScopedDisabler fontconfigKeepsItsConfiguration;
#endif
        if (QFontDatabase::hasFamily(preferred)) {
            return preferred;
        }
        fallback = QGuiApplication::font().family();
    }
    // Text still draws, but wider or narrower than on a Mac, so labels wrap or cut where they should
    // not: say so once, loudly, rather than let it pass unnoticed.
    Logger(std::string(kLogSubsystem), "render")
        .error(
            "the font family \"{}\" is not installed (Debian package fonts-inter; "
            "scripts/install-deps.sh installs it): text falls back to \"{}\", and its widths will not "
            "match the Mac's",
            kSystemFontFamily, fallback.toStdString());
    return fallback;
}

const QString& fontFamily() {
    static const QString family = lookUpFontFamily();
    return family;
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return QFont::Normal;
        case FontWeight::medium:
            return QFont::Medium;
        case FontWeight::semibold:
            return QFont::DemiBold;
        case FontWeight::bold:
            return QFont::Bold;
    }
    return QFont::Normal;
}

// A 72 dpi device for metrics, so that they match what is drawn on a surface.
const QImage& metricsDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kSurfaceDotsPerMeter);
        image.setDotsPerMeterY(kSurfaceDotsPerMeter);
        return image;
    }();
    return device;
}

}  // namespace

bool fontsAvailable() {
    if (isInitialized() || initialize()) {
        return true;
    }
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
        Logger(std::string(kLogSubsystem), "render")
            .error(
                "text needs the toolkit set up on the main thread first (render::initialize()); "
                "text is skipped until then");
    }
    return false;
}

std::string drawnFontFamily() {
    return fontsAvailable() ? fontFamily().toStdString() : std::string();
}

QFont makeQFont(const Font& font) {
    QFont qfont(fontFamily());
    qfont.setPointSizeF(font.size);
    qfont.setWeight(qtWeight(font.weight));
    // Unhinted outlines scale exactly, so text measured at 1x lines up with text drawn at 2x.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::PreferAntialias);
    return qfont;
}

QFontMetricsF makeFontMetrics(const QFont& font) {
    return QFontMetricsF(font, &metricsDevice());
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<TextRun> layoutRuns(const QString& text, const QFontMetricsF& metrics, bool monospacedDigits,
                                double& width) {
    std::vector<TextRun> runs;
    bool hasDigit = false;
    for (QChar c : text) {
        hasDigit = hasDigit || c.isDigit();
    }
    if (!monospacedDigits || !hasDigit) {
        width = metrics.horizontalAdvance(text);
        runs.push_back(TextRun{text, 0});
        return runs;
    }
    double cell = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        cell = std::max(cell, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
    }
    double x = 0;
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start) {
            const QString piece = text.mid(start, end - start);
            runs.push_back(TextRun{piece, x});
            x += metrics.horizontalAdvance(piece);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit()) {
            continue;
        }
        flush(i);
        const QString digit(text[i]);
        const double advance = metrics.horizontalAdvance(digit);
        const double digitCell = std::max(cell, advance);
        runs.push_back(TextRun{digit, x + (digitCell - advance) / 2});
        x += digitCell;
        start = i + 1;
    }
    flush(text.size());
    width = x;
    return runs;
}

}  // namespace ombrix::render

// Fontconfig leaks a few bytes while it parses its configuration, once per process, the first time a
// font is looked up (`fontFamily` keeps those out of the check; this catches a look-up made elsewhere).
// Every program and test that draws text links this file, so the suppression lives here and sanitizer
// builds pass however they are started. LeakSanitizer looks this function up by
// name; other builds never call it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
