// PanelCell: one hidden menu bar icon as the panel shows it (`PanelViewModel::Cell`): its names, its
// picture and the size it is drawn at, whether macOS hides it along with the chosen ones, and its
// notification marks. A value compared field by field, so that an equal rebuild stores nothing.
#pragma once

#include <optional>
#include <string>

#include "item-rows/system_item_tile.h"
#include "menubar/menu_bar_item.h"
#include "panel/panel_cell_text.h"
#include "pictures/glyph_extractor.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

// One hidden menu bar icon as the panel shows it. Compared field by field.
struct PanelCell {
    MenuBarItemKey id;
    MenuBarItem item;
    // For a system item its id ("system:" + the unit name).
    std::string ownerID;
    std::string appName;
    std::optional<std::string> customName;
    // `customName` when present, else `appName`.
    std::string name;
    bool canRename = false;
    Image image;
    bool isTemplateImage = false;
    // The tone of the bar a captured picture was taken on; only for captured pictures that are not
    // templates.
    std::optional<GlyphExtractor::BarTone> glyphBarTone;
    // The size the picture is drawn at, in points.
    Size imageSize;
    bool canReveal = true;
    // In the panel although the person did not hide its app: macOS hides it.
    bool isCollateral = false;
    bool keepsFullStrengthWhenDimmed = false;
    std::optional<std::string> undrawnNote;
    bool hasNotification = false;
    bool showsNotificationDot = false;
    std::optional<SystemItemTile> tile;

    // The facts the cell's tooltip and VoiceOver label are made from.
    PanelCellText::Input textInput() const;

    bool operator==(const PanelCell&) const = default;
};

}  // namespace ombrix
