// ShortcutControllers: the running program's two shortcut controllers, the panel's and Notification
// Center's, made together over the program's preferences and its one hot-key registry, so that the
// application shell, Settings and onboarding reach the same pair.
//
// Each controller gets its handler as the pair is made: the panel shortcut's always, Notification
// Center's only where the program offers that shortcut; a controller without a handler registers
// nothing. Main thread; the application keeps the pair for the life of the program.
#pragma once

#include <functional>
#include <memory>

namespace ombrix {

class HotKeyCenter;
class NotificationCenterShortcutController;
class PanelShortcutController;
class Preferences;

class ShortcutControllers {
public:
    // What each shortcut does when pressed; none leaves that controller without a handler.
    struct Handlers {
        std::function<void()> panel;
        std::function<void()> notificationCenter;
    };

    ShortcutControllers(const std::shared_ptr<Preferences>& preferences,
                        const std::shared_ptr<HotKeyCenter>& hotKeys, Handlers handlers);
    ShortcutControllers(const ShortcutControllers&) = delete;
    ShortcutControllers& operator=(const ShortcutControllers&) = delete;

    const std::shared_ptr<PanelShortcutController>& panel() const { return panel_; }
    const std::shared_ptr<NotificationCenterShortcutController>& notificationCenter() const {
        return notificationCenter_;
    }

private:
    std::shared_ptr<PanelShortcutController> panel_;
    std::shared_ptr<NotificationCenterShortcutController> notificationCenter_;
};

}  // namespace ombrix
