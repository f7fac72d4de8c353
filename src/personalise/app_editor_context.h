// AppEditorContext: what whoever opens the name and icon editor knows about the app's pictures and the
// program's permissions, copied into the editor's model when it opens. A value; any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/image.h"

namespace ombrix {

struct AppEditorContext {
    // A picture of the app's menu bar icon, when one is known. Without a capture or a bundle glyph it
    // is at most the app icon standing in, and the editor treats it as no picture.
    std::optional<Image> menuBarPicture;
    // The picture is one colour, drawn as a template.
    bool menuBarPictureIsTemplate = false;
    // The picture is a capture of the icon itself from the screen.
    bool hasCapturedGlyph = false;
    // The picture is the menu bar glyph read from the app's own bundle.
    bool hasBundleGlyph = false;
    Image appIcon;
    // How many menu bar icons the app shows.
    int64_t iconCount = 0;
    bool screenRecordingGranted = false;
};

}  // namespace ombrix
