#include "platform/displays.h"

namespace ombrix {

std::optional<std::vector<DisplayID>> Displays::activeDisplayList() const {
    std::optional<uint32_t> count = activeDisplayCount();
    if (!count) {
        return std::nullopt;
    }
    if (*count == 0) {
        return std::vector<DisplayID>{};
    }
    std::optional<std::vector<DisplayID>> list = activeDisplays(*count);
    // A display may come or go between the two calls: no more than the count is taken.
    if (list && list->size() > *count) {
        list->resize(*count);
    }
    return list;
}

}  // namespace ombrix
