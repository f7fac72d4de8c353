// CustomIconRenderer: draws the person's own pictures for panel cells (a system symbol, an emoji, a
// stored copy of an imported image) at a point size, and answers whether a chosen symbol exists and
// whether a stored copy can be read.
//
// One per running program, built by the application and handed to the panel, the editor and Settings;
// main thread only. Symbols and emoji are drawn once into one bitmap per distinct backing scale of the
// screens connected at that moment, so that a cell draw is a bitmap draw on a 1× and a 2× screen alike.
// Every picture made is kept per picture and point size, every symbol answer per name, every copy read
// per stored name, for the life of the renderer: a redraw is a lookup, and a copy is read from disk at
// most once. The icon store is the only one to drop entries (`forget`, `markMissing`) when it imports or
// deletes copies; a change of screens leaves the pictures made as they are. It never draws the captured
// glyph or the app icon: callers take those from their picture providers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "custom-icons/panel_picture_rules.h"
#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/screens.h"
#include "platform/symbol_library.h"
#include "render/text_measurer.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

namespace render {
class Canvas;
}

// A picture with the flag that tells the drawing code to use it as a mask in the text colour. It holds
// one bitmap per screen scale it was drawn for; a picture with none draws nothing.
struct TemplatedImage {
    struct Bitmap {
        // The screen scale it was drawn for; its pixels cover the point size at that scale, rounded up.
        double scale = 0;
        Image image;

        bool operator==(const Bitmap&) const = default;
    };

    // Its size in points, both ways.
    double pointSize = 0;
    // Ascending by scale.
    std::vector<Bitmap> bitmaps;
    bool isTemplate = false;

    // The bitmap to draw on a target of `scale` pixels per point: the one drawn for that scale, else the
    // largest; the empty image when there is none.
    const Image& bitmap(double scale) const;

    bool operator==(const TemplatedImage&) const = default;
};

class CustomIconRenderer {
public:
    // The largest stored copy read, in bytes.
    static constexpr std::size_t kMaxCopyBytes = 4 * 1024 * 1024;
    // The scale drawn for when no screen is connected.
    static constexpr double kScaleWithoutScreens = 2;
    // An emoji's font is a little smaller than its square: the line box of the text is taller than its
    // glyph.
    static constexpr double kEmojiFontFactor = 0.86;

    // Reads and decodes the copy at a path on the host; none when it cannot.
    using CopyReader = std::function<std::optional<Image>(const std::filesystem::path&)>;

    struct Services {
        std::shared_ptr<const SymbolLibrary> symbols;
        // May be none: pictures are drawn for `kScaleWithoutScreens`.
        std::shared_ptr<const Screens> screens;
        // Where the copies lie; without any of them no copy is found.
        std::shared_ptr<const FileManager> fileManager;
        std::shared_ptr<const FileSystem> fileSystem;
        std::shared_ptr<const Bundles> bundles;
        // Measures emoji; the system font's measurer when none.
        const render::TextMeasurer* textMeasurer = nullptr;
        // `readPNG` when empty.
        CopyReader readCopy;

        // The platform's symbols, screens and files.
        static Services from(const Platform& platform);
    };

    // Reads and decodes a PNG file of at most `kMaxCopyBytes`.
    static std::optional<Image> readPNG(const std::filesystem::path& path);

    explicit CustomIconRenderer(Services services);
    CustomIconRenderer(const CustomIconRenderer&) = delete;
    CustomIconRenderer& operator=(const CustomIconRenderer&) = delete;

    // The picture at `pointSize` × `pointSize`; none for the captured glyph and the app icon, a symbol
    // that does not exist or a stored copy that cannot be read. At a point size that is not above 0 a
    // symbol or emoji comes without bitmaps.
    std::optional<TemplatedImage> image(const PanelPicture& picture, double pointSize);
    bool hasImage(const PanelPicture& picture, double pointSize) const;
    bool symbolExists(const std::string& name);
    // The decoded copy, or none when the name is not a stored name or the file cannot be read.
    std::optional<Image> storedImage(const std::string& storedName);
    // A copy was written anew: the next look reads it.
    void forget(const std::string& storedName);
    // The copies were deleted: they answer none without a read.
    void markMissing(const std::vector<std::string>& storedNames);

    // Where a symbol of `natural` size goes in a square of `pointSize`: its proportions kept, scaled up
    // or down until it touches two sides, centred; the whole square without a positive natural size.
    static Rect symbolFrame(std::optional<Size> natural, double pointSize);
    // Where an emoji whose text measures `measured` goes in a square of `pointSize`: made smaller to
    // fit, never larger, centred.
    static Rect emojiFrame(Size measured, double pointSize);

private:
    struct Key {
        PanelPicture picture;
        double pointSize = 0;

        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    // Draws into a canvas whose user space is the picture's square of points.
    using Drawing = std::function<void(render::Canvas&)>;

    // The distinct backing scales of the connected screens, ascending.
    std::vector<double> screenScales() const;
    // `draw` rendered into one bitmap per screen scale.
    TemplatedImage rendered(double pointSize, bool isTemplate, const Drawing& draw) const;
    void drawSymbol(render::Canvas& canvas, const std::string& name, double pointSize) const;
    void drawEmoji(render::Canvas& canvas, const std::string& text, double pointSize) const;
    void dropImages(const std::string& storedName);

    Services services_;
    std::unordered_map<Key, TemplatedImage, KeyHash> images_;
    std::map<std::string, bool> symbols_;
    // None: the copy is missing.
    std::map<std::string, std::optional<Image>> copies_;
};

}  // namespace ombrix
