// The world's desktop pictures and the files a test places on the disk.
#include <algorithm>
#include <cmath>

#include "runtime/file_url.h"
#include "runtime/png.h"
#include "sim/sim_image_sources.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The largest side a desktop picture is decoded at: more than any simulated display shows.
constexpr int kMaxDesktopPixels = 6144;

// The picture in the file the URL names, decoded as the desktop would draw it; none when the URL names
// no file or the file holds no picture the decoder reads.
std::shared_ptr<const Image> decodedPicture(const std::shared_ptr<SimModel>& model,
                                            const std::optional<std::string>& url) {
    const std::optional<std::string> path = url ? filePathOfURL(*url) : std::nullopt;
    if (!path) {
        return nullptr;
    }
    std::string bytes;
    {
        SimModel::Transaction tx(*model);
        const auto& placed = model->fileManager.placedFiles;
        auto it = placed.find(*path);
        if (it == placed.end()) {
            return nullptr;
        }
        bytes = it->second.bytes;
    }
    // A decoder of its own: the desktop's decodes are not the program's and no switch applies to them.
    const SimImageSources decoder(nullptr);
    std::unique_ptr<ImageSource> source = decoder.create(std::move(bytes));
    if (!source) {
        return nullptr;
    }
    std::optional<Image> image = source->thumbnail(source->primaryImageIndex(), kMaxDesktopPixels);
    return image ? std::make_shared<const Image>(std::move(*image)) : nullptr;
}

// The sample landscape: a dusk sky darkest at the top, so the light menu bar stands out over it, above
// rolling dunes.
constexpr int kSampleWidth = 480;
constexpr int kSampleHeight = 300;
constexpr Rgba8 kSkyTop{30, 60, 120, 255};
constexpr Rgba8 kSkyHorizon{200, 140, 120, 255};
constexpr Rgba8 kSandLight{205, 160, 100, 255};
constexpr Rgba8 kSandDark{120, 80, 50, 255};

uint8_t mix(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

Rgba8 mix(Rgba8 a, Rgba8 b, double t) {
    return Rgba8{mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), 255};
}

Image paintedLandscape() {
    ImageResult made = Image::create(kSampleWidth, kSampleHeight);
    for (int x = 0; x < kSampleWidth; ++x) {
        const double horizon =
            kSampleHeight * (0.58 + 0.06 * std::sin(x * 0.021) + 0.03 * std::sin(x * 0.057 + 1));
        for (int y = 0; y < kSampleHeight; ++y) {
            made.image->setPixel(x, y,
                                 y < horizon
                                     ? mix(kSkyTop, kSkyHorizon, y / horizon)
                                     : mix(kSandLight, kSandDark, (y - horizon) / (kSampleHeight - horizon)));
        }
    }
    return std::move(*made.image);
}

}  // namespace

void SimDisplaysModel::placeSampleDesktopPictureLocked(Display& display, const std::string& path) {
    Image picture = paintedLandscape();
    const std::optional<std::vector<uint8_t>> png = encodePng(picture);
    if (!png) {
        return;
    }
    model_.fileManager.placedFiles[path] = SimFileManagerModel::PlacedFile{
        std::string(png->begin(), png->end()),
        FileResourceValues{std::nullopt, std::nullopt, model_.notifications.clock().date()}};
    display.desktopImageURL = fileURLOfPath(path);
    display.desktopImage = std::make_shared<const Image>(std::move(picture));
}

void SimWorld::placeFile(const std::string& path, std::string bytes,
                         std::optional<FileResourceValues> values) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.placedFiles[path] = SimFileManagerModel::PlacedFile{std::move(bytes), values};
}

bool SimWorld::setDesktopPicture(uint32_t display, std::optional<std::string> url,
                                 DesktopImageOptions options) {
    std::shared_ptr<const Image> picture = decodedPicture(model_, url);
    SimModel::Transaction tx(*model_);
    auto& list = model_->displays.list;
    auto d = std::find_if(list.begin(), list.end(),
                          [&](const SimDisplaysModel::Display& x) { return x.id == display; });
    if (d == list.end()) {
        return false;
    }
    d->desktopImageURL = std::move(url);
    d->desktopImageOptions = std::move(options);
    d->desktopImage = std::move(picture);
    model_->notifications.changedLocked();
    return true;
}

}  // namespace ombrix
