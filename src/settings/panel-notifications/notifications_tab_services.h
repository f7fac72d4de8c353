// What the Notifications tab takes from the program besides its model: the Settings window whose tab
// "Choose Apps…" switches, the chevron's pictures for its preview and the measurer of the preview's
// count pill (the sign's colour well finds the shared colour panel in its environment). Made once by the
// application per tab view. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "config/preference_choices.h"
#include "panel/chevron/chevron_count_image.h"
#include "render/text_measurer.h"
#include "runtime/image.h"
#include "settings/panel-notifications/notification_settings_model.h"
#include "settings/settings_window_controller.h"

namespace ombrix {

struct NotificationsTabServices {
    // A new model over the object graph; none while the graph does not exist.
    std::function<std::shared_ptr<NotificationSettingsModel>()> makeModel;
    std::weak_ptr<SettingsWindowController> settingsWindow;
    // The chevron's closed picture for a symbol; none when the symbol has no picture.
    std::function<std::optional<ChevronPicture>(MenuBarSymbol)> chevronPicture;
    // The system's generic application icon.
    Image genericAppIcon;
    // Measures the preview's count pill; the drawing's own measurer when none.
    const render::TextMeasurer* measurer = nullptr;
};

}  // namespace ombrix
