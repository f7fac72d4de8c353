/*
 * Turns a panel picture and a point size into an image, with three caches so a repeat is a lookup.
 * `image` checks the finished-image map, then draws: symbols through the symbol library after
 * `symbolExists`, emoji through `drawEmoji` on a fresh canvas, imported images through
 * `storedImage`, which reads and decodes a PNG copy once per name. `forget` and `markMissing` are
 * the calls here that drop cached copies and images.
 */
#include "personalise/icons/custom_icon_renderer.h"

#include <cmath>

#include "config/personalise_name_rules.h"
#include "render/canvas.h"
#include "render/font.h"
#include "runtime/files.h"
#include "runtime/png.h"

namespace ombrix {

namespace {

bool isDrawableSize(double pointSize) {
    return std::isfinite(pointSize) && pointSize > 0;
}

}  // namespace

CustomIconRenderer::CustomIconRenderer(std::shared_ptr<const SymbolLibrary> symbols,
                                       std::filesystem::path iconsFolder, double scale)
    : symbolLibrary_(std::move(symbols)), iconsFolder_(std::move(iconsFolder)), scale_(scale) {}

std::optional<TemplatedImage> CustomIconRenderer::image(const PanelPicture& picture, double pointSize) {
    if (auto found = images_.find(key(picture, pointSize)); found != images_.end()) {
        return found->second;
    }
    if (!isDrawableSize(pointSize)) {
        return std::nullopt;
    }
    std::optional<TemplatedImage> made;
    switch (picture.kind) {
        case PanelPicture::Kind::symbol: {
            // A symbol the library lacks, or an empty name, gives none; the answer is kept in
            // `symbols_`.
            if (!symbolExists(picture.value)) {
                return std::nullopt;
            }
            SymbolConfiguration configuration;
            configuration.pointSize = pointSize;
            if (std::optional<Image> drawn = symbolLibrary_->image(picture.value, configuration,
                                                                   Size{pointSize, pointSize}, scale_, {})) {
                made = TemplatedImage{std::move(*drawn), true};
            }
            break;
        }
        case PanelPicture::Kind::emoji:
            if (std::optional<Image> drawn = drawEmoji(picture.value, pointSize)) {
                // A colour emoji keeps its own colours; any other first character, drawn in black,
                // is flagged as a template to be tinted.
                made = TemplatedImage{std::move(*drawn),
                                      !PersonaliseNameRules::firstCharacterIsColourEmoji(picture.value)};
            }
            break;
        case PanelPicture::Kind::image:
            if (std::optional<Image> copy = storedImage(picture.value)) {
                // The copy keeps its own pixels; its scale makes it `pointSize` points wide.
                if (copy->width() > 0) {
                    copy->setScale(copy->width() / pointSize);
                }
                made = TemplatedImage{std::move(*copy), PanelPictureRules::isTemplateCopy(picture.value)};
            }
            break;
        case PanelPicture::Kind::capturedGlyph:
        case PanelPicture::Kind::appIcon:
            return std::nullopt;
    }
    // Failures are not stored here, so a missing symbol or unreadable copy is asked again next
    // time, which the name and copy caches answer.
    if (made) {
        images_[key(picture, pointSize)] = *made;
    }
    return made;
}

bool CustomIconRenderer::hasImage(const PanelPicture& picture, double pointSize) const {
    return images_.contains(key(picture, pointSize));
}

bool CustomIconRenderer::symbolExists(const std::string& name) {
    if (auto found = symbols_.find(name); found != symbols_.end()) {
        return found->second;
    }
    // Negative answers are cached too; an empty name or no library counts as absent without
    // asking.
    const bool exists = !name.empty() && symbolLibrary_ && symbolLibrary_->hasSymbol(name);
    symbols_[name] = exists;
    return exists;
}

std::optional<Image> CustomIconRenderer::storedImage(const std::string& storedName) {
    // Names not of the stored form are refused before any cache or disk access, so they never
    // reach the folder path.
    if (!PanelPictureRules::isStoredFileName(storedName)) {
        return std::nullopt;
    }
    if (auto found = copies_.find(storedName); found != copies_.end()) {
        return found->second;
    }
    std::optional<Image> copy;
    if (ReadFileResult file = readFile(iconsFolder_ / storedName, kMaxCopyBytes)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.bytes->data());
        if (ImageResult decoded = decodePng(std::span<const uint8_t>(bytes, file.bytes->size()));
            decoded.ok()) {
            copy = std::move(decoded.image);
        }
    }
    // The failure is cached too, so an unreadable file is read from disk at most once until
    // `forget`.
    copies_[storedName] = copy;
    return copy;
}

void CustomIconRenderer::forget(const std::string& storedName) {
    copies_.erase(storedName);
    // Drops every cached image drawn from this copy, at every point size.
    std::erase_if(images_, [&](const auto& entry) {
        return entry.first.first.kind == PanelPicture::Kind::image && entry.first.first.value == storedName;
    });
}

void CustomIconRenderer::markMissing(const std::vector<std::string>& storedNames) {
    for (const std::string& name : storedNames) {
        forget(name);
        // Forgets first, then records the copy as absent, so later `storedImage` calls return none
        // without touching the disk.
        copies_[name] = std::nullopt;
    }
}

std::optional<Image> CustomIconRenderer::drawEmoji(const std::string& text, double pointSize) const {
    // The bitmap side is the point size times the backing scale, rounded up: 22 points at scale 2
    // gives 44 × 44 pixels, with a 17.6-point font centred both ways.
    const int side = static_cast<int>(std::ceil(pointSize * scale_));
    ImageResult target = Image::create(side, side, scale_);
    if (!target.ok()) {
        return std::nullopt;
    }
    render::Canvas canvas(*target.image);
    render::Font font;
    // The text's line box is taller than its glyphs: a font a little smaller than the square fills it.
    constexpr double kEmojiFontFactor = 0.8;
    font.size = pointSize * kEmojiFontFactor;
    canvas.drawText(text, Rect(0, 0, pointSize, pointSize), font, render::Color{0, 0, 0, 1},
                    render::HorizontalAlignment::center, render::VerticalAlignment::center);
    return canvas.image();
}

}  // namespace ombrix
