/*
 * Draws panel pictures and keeps what it makes in three caches. `image` first looks in `images_`
 * by picture and point size. On a miss, a symbol (after `symbolExists`, whose answer is cached in
 * `symbols_`) or an emoji is drawn by `rendered` once per distinct screen scale. A stored image is
 * instead read through `storedImage`, which caches failures as well in `copies_`, and is given a
 * scale so that it spans the point size. `forget` and `markMissing` drop a copy together with
 * every picture made from it. Key equality and hashing treat +0 and -0, and every NaN size, as
 * one, so a cached entry is always found again.
 */
#include "custom-icons/custom_icon_renderer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "config/personalise_name_rules.h"
#include "custom-icons/custom_icon_store.h"
#include "custom-icons/personalise_image_rules.h"
#include "render/canvas.h"
#include "render/font.h"
#include "render/qt_text_measurer.h"
#include "runtime/files.h"
#include "runtime/png.h"

namespace ombrix {

namespace {

// The widest bitmap side drawn; a larger point size draws none.
constexpr double kLargestPixelSide = 1 << 14;

}  // namespace

// An exact scale match is preferred; otherwise the last bitmap is used, which is the largest
// because bitmaps ascend. The function-static empty image keeps the returned reference valid.
const Image& TemplatedImage::bitmap(double scale) const {
    static const Image kNone;
    for (const Bitmap& drawn : bitmaps) {
        if (drawn.scale == scale) {
            return drawn.image;
        }
    }
    return bitmaps.empty() ? kNone : bitmaps.back().image;
}

bool CustomIconRenderer::Key::operator==(const Key& other) const {
    // Sizes compare as numbers (+0 and -0 are one key); every size that is not a number is one key, so
    // that asking at one again finds what was made.
    const bool sameSize =
        pointSize == other.pointSize || (std::isnan(pointSize) && std::isnan(other.pointSize));
    return sameSize && picture == other.picture;
}

std::size_t CustomIconRenderer::KeyHash::operator()(const Key& key) const noexcept {
    // Equal keys hash alike: -0 as +0, every size that is not a number as one.
    const double size = key.pointSize == 0 ? 0.0 : key.pointSize;
    const std::size_t sizeHash = std::isnan(size) ? 0 : std::hash<double>()(size);
    return std::hash<PanelPicture>()(key.picture) ^ (sizeHash * 31);
}

std::optional<Image> CustomIconRenderer::readPNG(const std::filesystem::path& path) {
    ReadFileResult file = readFile(path, kMaxCopyBytes);
    if (!file) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.bytes->data());
    ImageResult decoded = decodePng(std::span<const uint8_t>(bytes, file.bytes->size()));
    if (!decoded.ok()) {
        return std::nullopt;
    }
    return std::move(*decoded.image);
}

CustomIconRenderer::Services CustomIconRenderer::Services::from(const Platform& platform) {
    Services services;
    // The text measurer and copy reader are left empty here; the constructor fills them with their
    // defaults.
    services.symbols = platform.symbols;
    services.screens = platform.screens;
    services.fileManager = platform.fileManager;
    services.fileSystem = platform.fileSystem;
    services.bundles = platform.bundles;
    return services;
}

CustomIconRenderer::CustomIconRenderer(Services services) : services_(std::move(services)) {
    if (!services_.textMeasurer) {
        services_.textMeasurer = &render::QtTextMeasurer::shared();
    }
    if (!services_.readCopy) {
        services_.readCopy = readPNG;
    }
}

std::optional<TemplatedImage> CustomIconRenderer::image(const PanelPicture& picture, double pointSize) {
    const Key key{picture, pointSize};
    // A hit returns the stored copy, including one made without bitmaps.
    if (auto found = images_.find(key); found != images_.end()) {
        return found->second;
    }
    std::optional<TemplatedImage> made;
    switch (picture.kind) {
        case PanelPicture::Kind::symbol:
            // A missing symbol returns before anything is added to `images_`, although `symbols_`
            // keeps the answer.
            if (!symbolExists(picture.value)) {
                return std::nullopt;
            }
            made = rendered(pointSize, true,
                            [&](render::Canvas& canvas) { drawSymbol(canvas, picture.value, pointSize); });
            break;
        case PanelPicture::Kind::emoji:
            // An emoji whose first character is not a colour emoji is drawn in black and used as a
            // mask.
            made = rendered(pointSize, !PersonaliseNameRules::firstCharacterIsColourEmoji(picture.value),
                            [&](render::Canvas& canvas) { drawEmoji(canvas, picture.value, pointSize); });
            break;
        case PanelPicture::Kind::image: {
            std::optional<Image> copy = storedImage(picture.value);
            if (!copy) {
                return std::nullopt;
            }
            // The copy keeps its own pixels and is scaled when drawn; its scale makes it `pointSize`
            // points wide.
            copy->setScale(copy->width() / pointSize);
            TemplatedImage stored;
            stored.pointSize = pointSize;
            // The template flag comes from the stored name, not from the pixels.
            stored.isTemplate = PersonaliseImageRules::isOneColourCopyName(picture.value);
            // There is one bitmap at the copy's own scale, so `bitmap(scale)` returns it whatever
            // scale is asked for.
            stored.bitmaps.push_back({copy->scale(), std::move(*copy)});
            made = std::move(stored);
            break;
        }
        case PanelPicture::Kind::capturedGlyph:
        case PanelPicture::Kind::appIcon:
            // These kinds are never cached, so each call answers none again.
            return std::nullopt;
    }
    // Every case that reaches this line has set `made`.
    images_.emplace(key, *made);
    return made;
}

std::vector<double> CustomIconRenderer::screenScales() const {
    std::vector<double> scales;
    if (services_.screens) {
        for (const ScreenInfo& screen : services_.screens->screens()) {
            scales.push_back(screen.backingScaleFactor);
        }
    }
    // Sorting, then `unique`, leaves distinct ascending scales: screens at 2, 1 and 2 give 1 and
    // 2.
    std::sort(scales.begin(), scales.end());
    scales.erase(std::unique(scales.begin(), scales.end()), scales.end());
    if (scales.empty()) {
        scales.push_back(kScaleWithoutScreens);
    }
    return scales;
}

TemplatedImage CustomIconRenderer::rendered(double pointSize, bool isTemplate, const Drawing& draw) const {
    TemplatedImage result;
    result.pointSize = pointSize;
    result.isTemplate = isTemplate;
    // A NaN or non-positive size yields a picture without bitmaps, which `image` still caches.
    if (!(pointSize > 0)) {
        return result;
    }
    for (double scale : screenScales()) {
        // The side rounds up and the image scale is side over points. At 2×, 18.5 points give 37
        // pixels at scale 2; at 1×, 10.3 points give 11 pixels at about 1.068, so the bitmap still
        // spans the point size.
        const double side = std::max(1.0, std::ceil(pointSize * scale));
        if (!std::isfinite(side) || side > kLargestPixelSide) {
            // An infinite side or one above 16384 pixels is skipped, and that scale gets no
            // bitmap.
            continue;
        }
        const int pixels = static_cast<int>(side);
        ImageResult target = Image::create(pixels, pixels, side / pointSize);
        if (!target.ok()) {
            continue;
        }
        render::Canvas canvas(*target.image);
        draw(canvas);
        // The bitmap is tagged with the screen scale, which `bitmap(scale)` matches against, not
        // with the image's own scale.
        result.bitmaps.push_back({scale, canvas.image()});
    }
    return result;
}

void CustomIconRenderer::drawSymbol(render::Canvas& canvas, const std::string& name, double pointSize) const {
    if (!services_.symbols) {
        return;
    }
    SymbolConfiguration configuration;
    configuration.pointSize = pointSize;
    configuration.weight = SymbolWeight::regular;
    configuration.rendering = SymbolRendering::monochrome;
    // The frame is derived from the natural size; when there is none, the symbol fills the square.
    const Rect frame = symbolFrame(services_.symbols->naturalSize(name, configuration), pointSize);
    if (std::optional<Image> symbol =
            services_.symbols->image(name, configuration, frame.size, canvas.scale(), SymbolTint{})) {
        canvas.drawImage(*symbol, frame);
    }
}

void CustomIconRenderer::drawEmoji(render::Canvas& canvas, const std::string& text, double pointSize) const {
    render::Font font;
    font.size = pointSize * kEmojiFontFactor;
    const render::TextMetrics measured = services_.textMeasurer->measure(text, font);
    const Size bounds{measured.width, measured.height()};
    const Rect frame = emojiFrame(bounds, pointSize);
    // Maps the measured box onto the frame, using height first, then width when the height is 0,
    // then 1 when both are 0.
    const double k = bounds.height > 0  ? frame.size.height / bounds.height
                     : bounds.width > 0 ? frame.size.width / bounds.width
                                        : 1;
    canvas.save();
    canvas.translate(frame.origin.x, frame.origin.y);
    canvas.scale(k, k);
    canvas.drawText(text, Rect(0, 0, bounds.width, bounds.height), font, render::Color{0, 0, 0, 1},
                    render::HorizontalAlignment::leading, render::VerticalAlignment::center);
    canvas.restore();
}

Rect CustomIconRenderer::symbolFrame(std::optional<Size> natural, double pointSize) {
    if (!natural || !(natural->width > 0) || !(natural->height > 0)) {
        return Rect(0, 0, pointSize, pointSize);
    }
    // The smaller ratio keeps the whole symbol inside: a natural size of 20 × 10 in 16 points
    // gives k = 0.8, so it is drawn at 16 × 8 and placed at (0, 4).
    const double k = std::min(pointSize / natural->height, pointSize / natural->width);
    const Size drawn{natural->width * k, natural->height * k};
    return Rect((pointSize - drawn.width) / 2, (pointSize - drawn.height) / 2, drawn.width, drawn.height);
}

Rect CustomIconRenderer::emojiFrame(Size measured, double pointSize) {
    // A side of 1 point or less counts as 1, so that an empty measure does not blow the text up.
    const double k = std::min(
        {1.0, pointSize / std::max(1.0, measured.width), pointSize / std::max(1.0, measured.height)});
    const Size drawn{k * measured.width, k * measured.height};
    return Rect((pointSize - drawn.width) / 2, (pointSize - drawn.height) / 2, drawn.width, drawn.height);
}

bool CustomIconRenderer::hasImage(const PanelPicture& picture, double pointSize) const {
    // Reports only whether the entry is cached; nothing is drawn.
    return images_.contains(Key{picture, pointSize});
}

bool CustomIconRenderer::symbolExists(const std::string& name) {
    if (auto found = symbols_.find(name); found != symbols_.end()) {
        return found->second;
    }
    // An empty name is false without a lookup, and false answers are cached too.
    const bool exists = !name.empty() && services_.symbols && services_.symbols->hasSymbol(name);
    symbols_[name] = exists;
    return exists;
}

std::optional<Image> CustomIconRenderer::storedImage(const std::string& storedName) {
    if (auto found = copies_.find(storedName); found != copies_.end()) {
        return found->second;
    }
    std::optional<Image> copy;
    // Without all three services the result is none, and that none is cached like a failed read.
    if (services_.fileManager && services_.bundles && services_.fileSystem) {
        if (std::optional<std::string> url =
                CustomIconStore::url(storedName, *services_.fileManager, *services_.bundles)) {
            copy = services_.readCopy(services_.fileSystem->fileSystemRepresentation(*url));
            // A decoded but empty image counts as missing.
            if (copy && copy->isEmpty()) {
                copy.reset();
            }
        }
    }
    // Failures are stored as well, so each name is read from disk at most once until it is
    // dropped.
    copies_[storedName] = copy;
    return copy;
}

void CustomIconRenderer::dropImages(const std::string& storedName) {
    // Removes the pictures made from this copy at every point size; symbol and emoji entries with
    // the same value stay.
    std::erase_if(images_, [&](const auto& entry) {
        return entry.first.picture.kind == PanelPicture::Kind::image &&
               entry.first.picture.value == storedName;
    });
}

void CustomIconRenderer::forget(const std::string& storedName) {
    // Erasing, rather than storing none, makes the next `storedImage` read the file again.
    copies_.erase(storedName);
    dropImages(storedName);
}

void CustomIconRenderer::markMissing(const std::vector<std::string>& storedNames) {
    for (const std::string& name : storedNames) {
        // Storing none makes `storedImage` answer none without touching the disk.
        copies_[name] = std::nullopt;
        dropImages(name);
    }
}

}  // namespace ombrix
