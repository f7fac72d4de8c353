// SettingsWindowController: the Settings window. The window itself does not exist yet: `show` only
// records the tab it was asked for (none: the tab last shown). Main thread; one per program, kept for
// the life of the process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ombrix {

class SettingsWindowController {
public:
    SettingsWindowController() = default;
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    void show(std::optional<std::string> tab = std::nullopt);
    // Every tab `show` was asked for, in order (none for the tab last shown).
    const std::vector<std::optional<std::string>>& requests() const { return requests_; }

private:
    std::vector<std::optional<std::string>> requests_;
};

}  // namespace ombrix
