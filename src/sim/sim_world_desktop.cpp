// The world's desktop pictures and the files a test places on the disk.
#include <algorithm>

#include "runtime/file_url.h"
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

}  // namespace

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
