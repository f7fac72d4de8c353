// SettingsTabViews: how each Settings tab makes its view, one maker per tab, filled by the application
// (the tabs' libraries sit above the window's, since they switch its tab). A tab without a maker shows
// an empty grouped form. A maker is called each time its tab comes on screen, so a reopened window
// builds the tab and what it creates afresh. Main thread.
#pragma once

#include <array>
#include <functional>

#include "settings/settings_tab.h"
#include "ui/view.h"

namespace ombrix {

class SettingsTabViews {
public:
    using Maker = std::function<ui::View()>;

    void set(SettingsTab tab, Maker maker) { makers_[tab.index()] = std::move(maker); }
    // The tab's view.
    ui::View make(SettingsTab tab) const;

private:
    std::array<Maker, SettingsTab::kCount> makers_;
};

}  // namespace ombrix
