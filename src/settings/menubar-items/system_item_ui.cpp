#include "settings/menubar-items/system_item_ui.h"

namespace ombrix::SystemItemUI {

std::vector<SystemItemUnits::Record> unitInputs(const std::vector<MenuBarItem>& items) {
    std::vector<SystemItemUnits::Record> records;
    records.reserve(items.size());
    for (const MenuBarItem& item : items) {
        records.push_back({item.id.description(), item.owner.bundleID, item.axIdentifier});
    }
    return records;
}

}  // namespace ombrix::SystemItemUI
