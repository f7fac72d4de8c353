/*
 * Makes each path's picture on its first request under the lock and returns that same picture on
 * every later request.
 */
#include "panel/app_icon_table.h"

namespace ombrix {

std::shared_ptr<const Image> AppIconTable::icon(const std::string& path, const std::function<Image()>& make) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<const Image>& slot = icons_[path];
    if (!slot) {
        slot = std::make_shared<const Image>(make());
    }
    return slot;
}

}  // namespace ombrix
