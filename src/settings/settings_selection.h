// SettingsSelection: the Settings window's selected tab and whether the window is open, shared by its
// controller and its root view. Both are observable; a setter tells observers only when the value
// changes. Main thread.
#pragma once

#include "runtime/observation.h"
#include "settings/settings_tab.h"

namespace ombrix {

class SettingsSelection {
public:
    explicit SettingsSelection(SettingsTab tab) : tab_(tab) {}
    SettingsSelection(const SettingsSelection&) = delete;
    SettingsSelection& operator=(const SettingsSelection&) = delete;

    SettingsTab tab() const { return tab_.get(); }
    void setTab(SettingsTab tab) { tab_.setIfChanged(tab); }
    // True from the moment the window is shown until it closes.
    bool isWindowOpen() const { return isWindowOpen_.get(); }
    void setWindowOpen(bool open) { isWindowOpen_.setIfChanged(open); }

private:
    Observable<SettingsTab> tab_;
    Observable<bool> isWindowOpen_{false};
};

}  // namespace ombrix
