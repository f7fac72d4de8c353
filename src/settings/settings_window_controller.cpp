#include "settings/settings_window_controller.h"

#include "runtime/log.h"

namespace ombrix {

void SettingsWindowController::show(std::optional<std::string> tab) {
    Logger("com.velmorn.ombrix", "settings")
        .debug("settings window asked to show {}", tab.value_or("its last tab"));
    requests_.push_back(std::move(tab));
}

}  // namespace ombrix
