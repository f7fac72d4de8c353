/*
 * Builds the context menu with two items for an app's editor row, and attaches it to a row view
 * only when `isShown` is set. Each item passes its focus to the held callback.
 */
#include "settings/menubar-items/app_editor_row_menu.h"

#include <utility>

#include "runtime/string_catalog.h"

namespace ombrix {

std::shared_ptr<Menu> AppEditorRowMenu::menu(const std::function<void(SettingsHandoff::Focus)>& open) {
    auto made = Menu::make();
    for (const auto& [key, focus] : {std::pair{"names.menu.rename", SettingsHandoff::Focus::name},
                                     std::pair{"names.menu.changeIcon", SettingsHandoff::Focus::icon}}) {
        made->addItem(MenuItem::make(localized(key), [open, focus = focus] {
            // An empty callback leaves the items in place, but choosing one does nothing.
            if (open) {
                open(focus);
            }
        }));
    }
    return made;
}

ui::View AppEditorRowMenu::apply(ui::View row) const {
    if (!isShown) {
        return row;
    }
    return row.contextMenu([open = open] { return menu(open); });
}

}  // namespace ombrix
