// CaptionPicture: the small picture beside the name caption under a personalised app row in Settings,
// and the words that say which icon the person chose. The Menu Bar Items list builds it; the caption
// view draws it. A value; any thread.
#pragma once

#include <string>

#include "runtime/image.h"

namespace ombrix {

struct CaptionPicture {
    // 12 points square, or the glyph's own shape fitted into 12 points.
    Image image;
    // Drawn as a mask in the caption's text colour.
    bool isTemplate = false;
    // Spoken and written: "symbol: Star", "emoji: 😀", "custom image", ...
    std::string description;

    bool operator==(const CaptionPicture&) const = default;
};

}  // namespace ombrix
