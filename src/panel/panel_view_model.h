// PanelViewModel: the panel's model. Only the part others already use is here: where the panel sends
// the person in Settings.
#pragma once

#include <optional>
#include <string>

namespace ombrix {

class PanelViewModel {
public:
    // Where the panel sends the person in Settings.
    struct SettingsDestination {
        enum class Kind { changeIcon, settings, chooseApps, accessibility, installLocation };

        Kind kind = Kind::settings;
        // changeIcon only.
        std::string ownerID;
        std::string appName;

        static SettingsDestination changeIcon(std::string ownerID, std::string appName) {
            return {Kind::changeIcon, std::move(ownerID), std::move(appName)};
        }
        static SettingsDestination of(Kind kind) { return {kind, {}, {}}; }

        // The Settings tab the destination shows ("menuBarItems", "safety", "general"); none keeps the
        // tab last selected.
        std::optional<std::string> settingsTab() const;

        bool operator==(const SettingsDestination&) const = default;
    };
};

}  // namespace ombrix
