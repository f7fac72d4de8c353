// EditorPicture: one picture of the name and icon editor, drawn the way a panel cell draws it. A
// one-colour (template) picture takes the current foreground colour, so it is dark in light appearance
// and light in dark, like a menu bar icon; a full-colour picture keeps its own colours.
//
// A value, rebuilt on every render; main thread. The picture fills exactly the frame its parent gives
// it, whatever its own proportions: the parents work out a frame of the right ratio.
#pragma once

#include "runtime/geometry.h"
#include "runtime/image.h"
#include "ui/view.h"

namespace ombrix {

struct EditorPicture {
    Image image;
    bool isTemplate = false;

    bool operator==(const EditorPicture&) const = default;

    // The size a picture of `size` points takes in `box`: scaled to fit, at most `maxScale` times its
    // own size; `fallback` for a size that is not a positive number.
    static Size fittedSize(Size size, Size box, double maxScale, Size fallback);

    ui::View body() const;
};

}  // namespace ombrix
