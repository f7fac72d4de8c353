#include "sim/sim_window_list.h"

#include "sim/sim_model.h"

namespace ombrix {

std::optional<std::vector<WindowInfo>> SimWindowList::copyWindowInfo(WindowListOption option,
                                                                     WindowNumber relativeTo) const {
    std::vector<SimWindowView> windows;
    {
        SimModel::Transaction tx(*model_);
        windows = model_->windows.windowsLocked();
    }
    std::vector<WindowInfo> list;
    for (const SimWindowView& w : windows) {
        if (option == WindowListOption::onScreenAboveWindow && w.number == relativeTo) {
            // Only the windows in front of the given one.
            break;
        }
        if (option != WindowListOption::all && !w.isOnScreen) {
            continue;
        }
        if (option == WindowListOption::onScreenExcludingDesktop && w.kind == SimWindowKind::desktop) {
            continue;
        }
        WindowInfo info;
        info.number = w.number;
        info.ownerPID = w.ownerPID;
        info.ownerName = w.ownerName;
        info.layer = w.layer;
        info.bounds = w.bounds;
        info.alpha = w.alpha;
        info.isOnScreen = w.isOnScreen;
        if (!w.name.empty()) {
            info.name = w.name;
        }
        list.push_back(std::move(info));
    }
    return list;
}

int SimWindowList::windowLevel(WindowLevelKey key) const {
    switch (key) {
        case WindowLevelKey::desktop:
            return SimWindowsModel::kDesktopLevel;
        case WindowLevelKey::mainMenu:
            return SimWindowsModel::kMainMenuLevel;
        case WindowLevelKey::status:
            return SimWindowsModel::kStatusLevel;
        case WindowLevelKey::popUpMenu:
            return SimWindowsModel::kPopUpMenuLevel;
        case WindowLevelKey::cursor:
            return SimWindowsModel::kCursorLevel;
    }
    return 0;
}

}  // namespace ombrix
