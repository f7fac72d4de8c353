// ShortcutControllers: the running program's two shortcut controllers, the panel's and Notification
// Center's, kept as a record of its context (`ProgramContext::record`), so that the application shell,
// Settings and onboarding reach the same pair.
//
// The record starts empty; `make` builds both once the preferences exist, over the program's one
// hot-key registry, and later calls keep the first pair. Until then the accessors give none. Main thread.
#pragma once

#include <memory>

namespace ombrix {

class HotKeyCenter;
class NotificationCenterShortcutController;
class PanelShortcutController;
class Preferences;

class ShortcutControllers {
public:
    ShortcutControllers() = default;
    ShortcutControllers(const ShortcutControllers&) = delete;
    ShortcutControllers& operator=(const ShortcutControllers&) = delete;

    void make(const std::shared_ptr<Preferences>& preferences, const std::shared_ptr<HotKeyCenter>& hotKeys);

    const std::shared_ptr<PanelShortcutController>& panel() const { return panel_; }
    const std::shared_ptr<NotificationCenterShortcutController>& notificationCenter() const {
        return notificationCenter_;
    }

private:
    std::shared_ptr<PanelShortcutController> panel_;
    std::shared_ptr<NotificationCenterShortcutController> notificationCenter_;
};

}  // namespace ombrix
