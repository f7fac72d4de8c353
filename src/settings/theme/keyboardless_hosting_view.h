// KeyboardlessHostingView: carries content drawn inside a themed backdrop that lives within another
// control (a swatch's button). The content never takes the keyboard focus, Tab never stops in it, it
// handles no key and takes no click: the Settings window's own controls keep all of them.
//
// A view value; main thread.
#pragma once

#include "ui/view.h"

namespace ombrix {

struct KeyboardlessHostingView {
    ui::View rootView;

    ui::View body() const;
};

}  // namespace ombrix
