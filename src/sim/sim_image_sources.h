// The simulated Mac's image decoder, over bytes: PNG through the program's PNG code, JPEG through
// libjpeg, TIFF through libtiff, HEIC through libheif. The type comes from the data's signature, never
// from a name. Headers are read without decoding; a thumbnail streams the rows into the scaler (JPEG
// decodes scaled down by its own means first, TIFF in chunks of rows; HEIF has no partial decode, so its
// primary image is decoded whole) and counts as one decode in the world's record. Switches make every
// decode fail or take a given time. Thread-safe.
#pragma once

#include <memory>

#include "platform/image_sources.h"

namespace ombrix {

class SimModel;

class SimImageSources final : public ImageSources {
public:
    // Without a model (a decoder on its own) nothing is counted and no switch applies.
    explicit SimImageSources(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::unique_ptr<ImageSource> create(std::string bytes) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
