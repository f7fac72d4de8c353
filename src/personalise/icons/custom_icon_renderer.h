// CustomIconRenderer: draws the person's own pictures for panel cells (a system symbol, an emoji, a
// stored copy of an imported image) at a point size, and answers whether a chosen symbol exists and
// whether a stored copy can be read.
//
// One per running program, built by the application and handed to the panel, the editor and Settings;
// main thread only. Every picture made is kept per picture and point size, every symbol answer per
// name, every copy read per stored name, for the life of the renderer: a redraw is a lookup. The icon
// store is the only one to drop entries (`forget`, `markMissing`) when it imports or deletes copies.
// It never draws the captured glyph or the app icon: callers take those from their picture providers.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "personalise/icons/panel_picture_rules.h"
#include "platform/symbol_library.h"
#include "runtime/image.h"

namespace ombrix {

// A picture with the flag that tells the drawing code to use it as a mask in the text colour.
struct TemplatedImage {
    Image image;
    bool isTemplate = false;

    bool operator==(const TemplatedImage&) const = default;
};

class CustomIconRenderer {
public:
    // The largest stored copy read, in bytes.
    static constexpr std::size_t kMaxCopyBytes = 4 * 1024 * 1024;

    // `iconsFolder` holds the stored copies; `scale` is the pixels per point symbols and emoji are drawn
    // at (the largest backing scale of the screens).
    CustomIconRenderer(std::shared_ptr<const SymbolLibrary> symbols, std::filesystem::path iconsFolder,
                       double scale);
    CustomIconRenderer(const CustomIconRenderer&) = delete;
    CustomIconRenderer& operator=(const CustomIconRenderer&) = delete;

    // The picture at `pointSize` × `pointSize`; none for the captured glyph and the app icon, a symbol
    // that does not exist or a stored copy that cannot be read.
    std::optional<TemplatedImage> image(const PanelPicture& picture, double pointSize);
    bool hasImage(const PanelPicture& picture, double pointSize) const;
    bool symbolExists(const std::string& name);
    // The decoded copy, or none when the name is not a stored name or the file cannot be read.
    std::optional<Image> storedImage(const std::string& storedName);
    void forget(const std::string& storedName);
    void markMissing(const std::vector<std::string>& storedNames);

private:
    // Point sizes compare as numbers: +0 and -0 are one key.
    using Key = std::pair<PanelPicture, double>;
    static Key key(const PanelPicture& picture, double pointSize) {
        return {picture, pointSize == 0 ? 0.0 : pointSize};
    }
    std::optional<Image> drawEmoji(const std::string& text, double pointSize) const;

    std::shared_ptr<const SymbolLibrary> symbolLibrary_;
    std::filesystem::path iconsFolder_;
    double scale_;
    std::map<Key, TemplatedImage> images_;
    std::map<std::string, bool> symbols_;
    // None: the copy is missing.
    std::map<std::string, std::optional<Image>> copies_;
};

}  // namespace ombrix
