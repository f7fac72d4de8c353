// PanelSettingsView: the Settings window's Panel tab. One grouped form of the Layout section, the Theme
// section (over the theme settings model the tab's model made), the icon, order and typing sections, and
// a link to the Shortcuts tab, all over the tab's own `PanelSettingsModel`.
//
// The model is made from the object graph: when the tab comes on screen if the graph exists, else by a
// task of the tab that tries again every 0.25 s on the continuous clock until the model exists or the tab
// goes away. Until then the tab shows "Ombrix is starting…" while the graph is missing, and nothing in
// the moment before the model comes. The model lives as long as the tab's view state. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "pictures/capture_source.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "settings/panel-notifications/panel_settings_model.h"
#include "settings/settings_window_controller.h"
#include "settings/tab_model_loader.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct PanelSettingsView {
    static constexpr Duration kRetryInterval = TabModelLoader::kRetryInterval;

    struct Services {
        // A new model over the object graph; none while the graph does not exist.
        std::function<std::shared_ptr<PanelSettingsModel>()> makeModel;
        // Whether the object graph exists.
        std::function<bool()> hasEnvironment;
        std::weak_ptr<SettingsWindowController> settingsWindow;
        CaptureSource captureSource;
    };

    std::shared_ptr<const Services> services;
    ui::State<std::shared_ptr<PanelSettingsModel>> model{nullptr};

    // Makes the model when there is none and the graph exists.
    void ensureModel() const;
    // Tries again every `kRetryInterval` until the model exists or the task is cancelled.
    static Task<void> awaitModel(PanelSettingsView view);

    ui::View body() const;
};

}  // namespace ombrix
