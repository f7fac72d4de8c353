// AppEditorRowMenu: the context menu of an app's row in Settings › Menu Bar Items, "Rename…" and
// "Change Icon…", which open the app's editor on its name or on its icon. A row that does not offer the
// menu stays as it is and opens no menu at all. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "panel/app_editor_requests.h"
#include "platform/menu.h"
#include "ui/view.h"

namespace ombrix {

struct AppEditorRowMenu {
    bool isShown = false;
    std::function<void(SettingsHandoff::Focus)> open;

    // The two items, in their order.
    static std::shared_ptr<Menu> menu(const std::function<void(SettingsHandoff::Focus)>& open);
    // The row with the menu, or the row unchanged.
    ui::View apply(ui::View row) const;
};

}  // namespace ombrix
