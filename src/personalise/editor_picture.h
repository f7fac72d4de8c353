// EditorPicture: one picture of the name and icon editor, drawn the way a panel cell draws it. A
// one-colour (template) picture takes the current foreground colour, so it is dark in light appearance
// and light in dark, like a menu bar icon; a full-colour picture keeps its own colours.
//
// A value, rebuilt on every render; main thread. The picture fills exactly the frame its parent gives
// it, whatever its own proportions: the parents work out a frame of the right ratio.
#pragma once

#include "runtime/image.h"
#include "ui/view.h"

namespace ombrix {

struct EditorPicture {
    Image image;
    bool isTemplate = false;

    bool operator==(const EditorPicture&) const = default;

    ui::View body() const;
};

}  // namespace ombrix
