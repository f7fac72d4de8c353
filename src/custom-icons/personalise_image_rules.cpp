/*
 * Decides which file names are copies, how a picture is fitted into a square, whether a picture is
 * one colour, and which copies a panel configuration no longer uses. A copy's name is a canonical
 * UUID, optionally followed by the one-colour ending, then ".png". The name test guards both the
 * one-colour check and staleFiles. The pixel test reads rows of premultiplied RGBA, four bytes a
 * pixel.
 */
#include "custom-icons/personalise_image_rules.h"

#include <algorithm>
#include <cmath>

#include "runtime/uuid.h"

namespace ombrix::PersonaliseImageRules {

namespace {

constexpr std::string_view kPNG = ".png";
constexpr std::string_view kOneColourEnding = "-t";
constexpr std::string_view kOneColourSuffix = "-t.png";

// Fainter pixels are anti-aliasing fringe: they neither count as transparency nor take part in the
// colour comparison.
constexpr int kLeastCountedAlpha = 48;
constexpr int kOpaque = 255;
constexpr int kColourTolerance = 24;
constexpr std::size_t kBytesPerPixel = 4;

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

int unpremultiplied(uint8_t channel, int alpha) {
    // This undoes premultiplication. It is called only for alpha of at least kLeastCountedAlpha,
    // so it never divides by zero. For example, channel 100 at alpha 128 gives 100 * 255 / 128 =
    // 199.
    return channel * kOpaque / alpha;
}

bool isFinitePositive(double value) {
    return std::isfinite(value) && value > 0;
}

}  // namespace

bool isStoredFileName(std::string_view name) {
    if (!name.ends_with(kPNG)) {
        return false;
    }
    // The optional "-t" is stripped after ".png". The rest must parse as a UUID whose canonical
    // text matches it exactly, so a UUID text that parses but is not in canonical form is refused.
    name.remove_suffix(kPNG.size());
    if (name.ends_with(kOneColourEnding)) {
        name.remove_suffix(kOneColourEnding.size());
    }
    const std::optional<UUID> uuid = UUID::fromString(name);
    return uuid && uuid->uuidString() == name;
}

bool isOneColourCopyName(std::string_view name) {
    // Both tests apply to the whole name, so "-t.png" marks one colour only on a valid copy name.
    return isStoredFileName(name) && name.ends_with(kOneColourSuffix);
}

PixelRect fittedSize(int side, double width, double height) {
    // The longer side is scaled to `side` and the result is centred, flooring odd margins. For
    // example, side 128 and 256 × 128 give scale 0.5 and a 128 × 64 rectangle at (0, 32). An
    // unusable width or height gives the whole square.
    if (!isFinitePositive(width) || !isFinitePositive(height)) {
        return PixelRect{0, 0, side, side};
    }
    const double scale = std::min(side / height, side / width);
    const auto fitted = [&](double length) {
        // Each length is rounded and kept at least one pixel, so a very thin picture keeps a
        // visible line.
        return std::max(1, static_cast<int>(std::lround(length * scale)));
    };
    const int fittedWidth = fitted(width);
    const int fittedHeight = fitted(height);
    return PixelRect{static_cast<int>(std::floor((side - fittedWidth) / 2.0)),
                     static_cast<int>(std::floor((side - fittedHeight) / 2.0)), fittedWidth, fittedHeight};
}

bool isOneColour(std::span<const uint8_t> pixels, int width, int height, std::optional<Rect> crop) {
    // The buffer must hold at least width × height pixels. The size is compared by division, so
    // width times height is never computed.
    if (width < 1 || height < 1 ||
        pixels.size() / kBytesPerPixel / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
        return false;
    }
    double left = 0;
    double top = 0;
    double right = width;
    double bottom = height;
    // The crop is widened outward to whole pixels and clamped to the picture. A non-finite edge
    // refuses the test.
    if (crop) {
        if (!std::isfinite(crop->minX()) || !std::isfinite(crop->minY()) ||
            !std::isfinite(crop->size.width) || !std::isfinite(crop->size.height)) {
            return false;
        }
        // A rectangle of negative size covers the same pixels as its mirror.
        const double x0 = std::min(crop->minX(), crop->maxX());
        const double y0 = std::min(crop->minY(), crop->maxY());
        left = std::max(left, std::floor(x0));
        top = std::max(top, std::floor(y0));
        right = std::min(right, std::ceil(std::max(crop->minX(), crop->maxX())));
        bottom = std::min(bottom, std::ceil(std::max(crop->minY(), crop->maxY())));
    }
    // An empty area, including a crop wholly outside the picture, is never one colour.
    if (right <= left || bottom <= top) {
        return false;
    }
    bool hasTransparency = false;
    std::optional<Colour> reference;
    for (auto y = static_cast<std::size_t>(top); y < static_cast<std::size_t>(bottom); ++y) {
        for (auto x = static_cast<std::size_t>(left); x < static_cast<std::size_t>(right); ++x) {
            const std::size_t at = (y * static_cast<std::size_t>(width) + x) * kBytesPerPixel;
            const int alpha = pixels[at + 3];
            // Fringe pixels are skipped, but a fully clear one still proves the picture has
            // transparency.
            if (alpha < kLeastCountedAlpha) {
                hasTransparency = hasTransparency || alpha == 0;
                continue;
            }
            // Counted pixels that are only partly transparent also count as transparency.
            hasTransparency = hasTransparency || alpha != kOpaque;
            const Colour colour{unpremultiplied(pixels[at], alpha), unpremultiplied(pixels[at + 1], alpha),
                                unpremultiplied(pixels[at + 2], alpha)};
            // The first counted pixel sets the reference, and each channel of every later pixel
            // must stay within kColourTolerance of it. A slow gradient can therefore fail even
            // when neighbouring pixels are close.
            if (!reference) {
                reference = colour;
            } else if (std::abs(colour.red - reference->red) > kColourTolerance ||
                       std::abs(colour.green - reference->green) > kColourTolerance ||
                       std::abs(colour.blue - reference->blue) > kColourTolerance) {
                return false;
            }
        }
    }
    // One colour needs at least one counted pixel and some transparency, so a fully opaque square
    // of one colour is not one colour.
    return reference.has_value() && hasTransparency;
}

std::set<std::string> referencedImageNames(const PanelConfig& config) {
    std::set<std::string> names;
    // Names are gathered from app overrides and groups alike. An image choice without a value adds
    // nothing.
    const auto take = [&](const std::optional<IconChoice>& icon) {
        if (icon && icon->kind == IconChoice::Kind::image && icon->value) {
            names.insert(*icon->value);
        }
    };
    for (const auto& [owner, override] : config.appOverrides) {
        take(override.icon);
    }
    for (const Ombrix& group : config.ombrixs) {
        take(group.icon);
    }
    return names;
}

std::vector<std::string> staleFiles(const std::vector<StoredFile>& files, const PanelConfig& config,
                                    bool readOnly, bool unreadable, Date before) {
    // With a read-only or unreadable configuration, nothing is reported stale, whatever the files.
    if (readOnly || unreadable) {
        return {};
    }
    const std::set<std::string> referenced = referencedImageNames(config);
    std::vector<std::string> stale;
    for (const StoredFile& file : files) {
        // Only copy-form names are considered, so a foreign file in the folder is never reported.
        // A file dated at or after `before` is kept.
        if (isStoredFileName(file.name) && !referenced.contains(file.name) && file.modified < before) {
            stale.push_back(file.name);
        }
    }
    // The names are sorted, so the result does not depend on the listing's order.
    std::sort(stale.begin(), stale.end());
    return stale;
}

}  // namespace ombrix::PersonaliseImageRules
