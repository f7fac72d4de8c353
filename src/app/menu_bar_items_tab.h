// The Menu Bar Items tab as the Settings window makes it: each time the tab comes on screen it is built
// afresh over what it is handed here; its list model is made from the object graph once that exists.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "panel/app_icon_table.h"
#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_popover.h"
#include "platform/platform.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

class CaptureCoordinator;
class HidingController;
class PermissionCenter;
class SettingsWindowController;

// What the Menu Bar Items tab uses of the program.
struct MenuBarItemsTabInputs {
    Platform platform;
    // The program's name and icon editor, and the panel's hand-off to it.
    std::shared_ptr<AppEditorPopover> editorPopover;
    std::shared_ptr<AppEditorHandoff> editorHandoff;
    std::shared_ptr<SettingsOutside> outside;
    // What the name and icon editor needs of the running program, one for every showing of the tab.
    std::shared_ptr<AppEditorPopover::Outside> editorOutside;
    // A new list model over the object graph; none while the graph does not exist.
    std::function<std::shared_ptr<AppHidingListModel>()> makeModel;
    // The object graph's; none until the graph exists.
    std::function<std::shared_ptr<HidingController>()> hiding;
    std::function<std::shared_ptr<PermissionCenter>()> permissions;
    std::function<std::shared_ptr<CaptureCoordinator>()> captures;
    // The window the tab shows in, made after its makers.
    std::function<std::shared_ptr<SettingsWindowController>()> settingsWindow;
};

SettingsTabViews::Maker makeMenuBarItemsTab(MenuBarItemsTabInputs inputs);

}  // namespace ombrix
