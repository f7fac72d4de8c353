// Internal to the view layer: a child view with the key that identifies it among its siblings.
#pragma once

#include "ui/detail/element.h"
#include "ui/view.h"

namespace ombrix::ui::detail {

struct ChildView {
    ChildKey key;
    View view;
};

}  // namespace ombrix::ui::detail
