#include "render/qt_font.h"

#include <atomic>
#include <string>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include "render/qt_image_bridge.h"
#include "render/render_setup.h"
#include "runtime/log.h"

namespace ombrix::render {

namespace {

constexpr const char* kPreferredFamily = "DejaVu Sans";

const QString& fontFamily() {
    static const QString family = QFontDatabase::hasFamily(QString::fromLatin1(kPreferredFamily))
                                      ? QString::fromLatin1(kPreferredFamily)
                                      : QGuiApplication::font().family();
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

}  // namespace ombrix::render

// Fontconfig leaks a few bytes while it parses its configuration, once per process, the first time a
// font is looked up. Every program and test that draws text links this file, so the suppression lives
// here and sanitizer builds pass however they are started. LeakSanitizer looks this function up by
// name; other builds never call it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
