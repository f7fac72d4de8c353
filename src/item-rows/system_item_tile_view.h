// SystemItemTileView: a macOS system item's tile as a view, for the panel's cells and rows and the
// Settings lists: a rounded square of `side` points in a top-to-bottom gradient of the tile's tint, the
// symbol centred in white, and with increased contrast a 1-point separator-coloured border inside it.
// Hidden from VoiceOver: the row or cell that holds it carries the item's name.
//
// Main thread, like every view.
#pragma once

#include "item-rows/system_item_tile.h"
#include "ui/view.h"

namespace ombrix {

struct SystemItemTileView {
    static constexpr double kBorderWidth = 1;

    SystemItemTile tile;
    double side = 20;

    ui::View body() const;
    bool operator==(const SystemItemTileView&) const = default;
};

}  // namespace ombrix
