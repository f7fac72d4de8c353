#include "pictures/item_image_provider.h"

namespace ombrix {

Image AppIconImageProvider::icon(const MenuBarItem& item, double pointSize) {
    const std::string path = item.owner.parentPath.value_or(item.owner.bundlePath.value_or(""));
    const std::pair<std::string, double> key{path, pointSize == 0 ? 0.0 : pointSize};
    if (auto found = icons_.find(key); found != icons_.end()) {
        return found->second;
    }
    Image made = path.empty() ? workspace_->genericApplicationIcon() : workspace_->iconForFile(path);
    // The icon keeps its pixels; its scale makes it `pointSize` points wide.
    if (made.width() > 0 && pointSize > 0) {
        made.setScale(made.width() / pointSize);
    }
    icons_[key] = made;
    return made;
}

}  // namespace ombrix
