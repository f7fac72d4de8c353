// The Menu Bar Items list model over the program's object graph: the tab and onboarding's "Choose Apps
// to Hide" step each make their own through this one filling of its services, drawing the rows' app
// pictures from `rowIcons`, the one table the program keeps for every such list.
//
// Main thread. None while the object graph does not exist yet.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/menubar-items/app_hiding_list_model.h"

namespace ombrix {

class CapturedImageProvider;
class CustomIconRenderer;
class HidingController;
class MenuBarCatalog;
class Preferences;
class PrivacyGuard;
class SystemItemLedgerStore;

// What a list model is made over.
struct AppHidingListInputs {
    // The object graph's services the list reads.
    struct Graph {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<CapturedImageProvider> images;
        std::shared_ptr<SystemItemLedgerStore> systemItems;
        std::shared_ptr<CustomIconRenderer> renderer;
        std::shared_ptr<PrivacyGuard> privacyGuard;
    };

    Platform platform;
    OSVersionFlags flags;
    // The program's own bundle identifier, read once as it started.
    std::string ownBundleID;
    std::shared_ptr<AppIconTable> rowIcons;
    // None until the graph exists.
    std::function<std::optional<Graph>()> graph;
};

std::shared_ptr<AppHidingListModel> makeAppHidingListModel(const AppHidingListInputs& inputs);

}  // namespace ombrix
