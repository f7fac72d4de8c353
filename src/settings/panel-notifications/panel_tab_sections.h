// The Panel tab's icon, order and typing sections. Each reads what it shows at every render, from the
// preferences and the panel document (observed reads), and writes each change at once: straight to the
// preferences, or through the tab's model where its rows or preview depend on the value. None keeps
// state of its own. Main thread.
#pragma once

#include <memory>

#include "config/preferences.h"
#include "pictures/capture_source.h"
#include "settings/panel-notifications/panel_settings_model.h"
#include "settings/settings_window_controller.h"
#include "ui/view.h"

namespace ombrix {

// Which pictures the panel's cells show, and why a menu bar icon's picture may be missing.
struct PanelIconSection {
    static constexpr double kFooterSpacing = 4;

    std::shared_ptr<Preferences> preferences;
    // How this macOS pictures icons: on one version a hidden icon is pictured only while shown.
    CaptureSource captureSource;

    ui::View body() const;
};

// How the main panel sorts its apps, and the order list, under every sort.
struct PanelOrderSection {
    std::shared_ptr<PanelSettingsModel> model;
    std::weak_ptr<SettingsWindowController> settingsWindow;

    ui::View body() const;
};

// How the open panel behaves: the add cell, filtering while typing, and from macOS 27 the system items
// that macOS hides.
struct PanelTypingSection {
    static constexpr double kCaptionSpacing = 2;

    std::shared_ptr<PanelSettingsModel> model;

    ui::View body() const;
};

}  // namespace ombrix
