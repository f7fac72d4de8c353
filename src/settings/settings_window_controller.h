// SettingsWindowController: the Settings window, a titled, resizable window with a toolbar of the seven
// tabs over a root view that shows the selected tab. Other parts of the program open it with `show` and
// switch its tab with `select`.
//
// Main thread. One per program, kept for the life of the process; its window is made the first time it
// is shown or a tab is selected, and closing only hides it. The tab selected last is kept in
// "ox.settings.lastTab", so the window opens on it, also after a relaunch; AppKit keeps the frame under
// "OmbrixSettingsWindow". The views draw in the system's appearance (light or dark, its contrast, Reduce
// Motion and accent colour) and follow its changes while the window exists. While the window is open the
// permission center polls every 3 s for it; closing ends that. The login-status refresh it starts holds the
// login item weakly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "runtime/subscription.h"
#include "runtime/user_defaults.h"
#include "settings/agent_window.h"
#include "settings/launch_at_login.h"
#include "settings/settings_outside.h"
#include "settings/settings_selection.h"
#include "settings/settings_tab.h"
#include "settings/settings_tab_views.h"
#include "ui/hosting_view.h"

namespace ombrix {

class SettingsWindowController : public std::enable_shared_from_this<SettingsWindowController> {
public:
    using Tab = SettingsTab;

    static constexpr const char* kLastTabKey = "ox.settings.lastTab";
    static constexpr const char* kToolbarIdentifier = "OmbrixSettingsToolbar";
    static constexpr const char* kFrameAutosaveName = "OmbrixSettingsWindow";
    static constexpr Size kContentSize{680, 520};
    static constexpr uint64_t kStyleMask = WindowStyleMask::titled | WindowStyleMask::closable |
                                           WindowStyleMask::miniaturizable | WindowStyleMask::resizable;
    static constexpr uint64_t kCollectionBehavior =
        WindowCollectionBehavior::moveToActiveSpace | WindowCollectionBehavior::fullScreenNone;

    struct Services {
        std::shared_ptr<Windows> windows;
        std::shared_ptr<Application> application;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<LaunchAtLogin> launchAtLogin;
        std::shared_ptr<SettingsOutside> outside;
        std::shared_ptr<const SettingsTabViews> tabViews;
        // Its `appearance` (none: the views keep its environment's) puts the Mac's appearance into the
        // views and follows its changes.
        ui::HostingView::Options hosting;
    };

    static std::shared_ptr<SettingsWindowController> make(Services services);
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // The tabs the toolbar lists: every tab, in order.
    static const std::vector<Tab>& toolbarTabs();

    // Selects `tab` when given, then brings the window forward, key, on the active Space.
    void show(std::optional<Tab> tab = std::nullopt);
    // Switches the tab without showing the window, and stores it as the tab last used.
    void select(Tab tab);

    const std::shared_ptr<SettingsSelection>& selection() const { return selection_; }
    // The window, made on first use.
    std::shared_ptr<Window> window();
    // Whether the window exists and is the key window; never makes it.
    bool isKey() const;

    // ---- the toolbar's delegate
    // A tab's item: its title as label, its symbol; none for an identifier that is no tab.
    std::optional<ToolbarItem> toolbarItem(const std::string& identifier) const;
    // A flexible space, the tabs in order, a flexible space: the tabs sit centred.
    std::vector<std::string> toolbarDefaultItemIdentifiers() const;
    std::vector<std::string> toolbarAllowedItemIdentifiers() const;
    std::vector<std::string> toolbarSelectableItemIdentifiers() const;
    // The action of every tab item; an identifier that is no tab is ignored.
    void toolbarTabClicked(const std::string& identifier);

    // ---- the window's delegate
    void windowDidBecomeKey();
    void windowWillClose();

private:
    explicit SettingsWindowController(Services services);
    void makeWindow();
    void refreshLoginStatus();

    Services services_;
    std::shared_ptr<SettingsSelection> selection_;
    std::unique_ptr<AgentWindow> window_;
    std::unique_ptr<ui::HostingView> hosting_;
    Subscription becameKey_;
    Subscription willClose_;
};

}  // namespace ombrix
