// Internal to the view layer: the element of a view representable (view_representable.h).
#pragma once

#include <memory>

#include "ui/detail/elements.h"

namespace ombrix::ui {
class ViewRepresentable;
}

namespace ombrix::ui::detail {

ElementPointer makeRepresentable(std::shared_ptr<const ViewRepresentable> value);

}  // namespace ombrix::ui::detail
