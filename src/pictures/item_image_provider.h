// ItemImageProvider: where the panel and the other views that draw menu bar icons take an item's
// picture from, at a point size. AppIconImageProvider answers with the owner app's icon for both: it is
// the picture source until captured pictures are drawn, and their fallback afterwards.
//
// Main thread. The app icon provider keeps every icon it sized, per bundle path and point size, for its
// own life: a redraw is a lookup.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "menubar/menu_bar_item.h"
#include "platform/workspace.h"
#include "runtime/image.h"

namespace ombrix {

class ItemImageProvider {
public:
    virtual ~ItemImageProvider() = default;
    // The picture to draw for the item.
    virtual Image image(const MenuBarItem& item, double pointSize) = 0;
    // The icon of the item's owner app.
    virtual Image appIcon(const MenuBarItem& item, double pointSize) = 0;
};

class AppIconImageProvider final : public ItemImageProvider {
public:
    explicit AppIconImageProvider(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {}
    AppIconImageProvider(const AppIconImageProvider&) = delete;
    AppIconImageProvider& operator=(const AppIconImageProvider&) = delete;

    Image image(const MenuBarItem& item, double pointSize) override { return icon(item, pointSize); }
    Image appIcon(const MenuBarItem& item, double pointSize) override { return icon(item, pointSize); }

    // The Finder's icon of the enclosing app, else of the owner's bundle, else the generic application
    // icon, made `pointSize` points on each side.
    Image icon(const MenuBarItem& item, double pointSize);
    void forgetAll() { icons_.clear(); }

private:
    std::shared_ptr<Workspace> workspace_;
    std::map<std::pair<std::string, double>, Image> icons_;
};

}  // namespace ombrix
