// The Settings side of the program, as the composition root builds it before the object graph: the
// login item, the updater, the Settings window with one maker per tab, and the onboarding window. Each
// tab and window maker is handed only what it uses; what it needs of the object graph, the shortcut
// controllers or the Settings window, all made after it, it is handed as lookups over the program's
// `LaterParts`, which answer none until the part exists.
//
// Main thread.
#pragma once

#include <memory>

#include "app/menu_bar_items_list.h"
#include "app/panel_tab.h"

namespace ombrix {

struct AppProcess;

// Builds the login item, the updater, the Settings window with its tabs and the onboarding window into
// `process.settings`, over the process-wide objects built before them.
void buildSettingsSide(AppProcess& process);

// What the Panel tab is handed of the program: its platform, context and own bundle identifier, and the
// object graph's services, asked for as the tab runs.
PanelTabInputs panelTabInputs(const AppProcess& process);

// What a Menu Bar Items list model is made over, drawing its app pictures from `rowIcons`.
AppHidingListInputs appHidingListInputs(const AppProcess& process, std::shared_ptr<AppIconTable> rowIcons);

}  // namespace ombrix
