// What the Settings window and the login item need of the application, filled in here: the permission
// center's Settings watcher and reads, the Edit shortcuts for the window's text fields, the
// install-location rule, the custom icon store's image chooser, the General tab's reach into the
// object graph, and what the diagnostics report and the About tab read of the application.
//
// Main thread. Made by the composition root before the object graph and held by the Settings side; it is
// handed lookups of the graph's parts it uses, so before the graph exists each call that needs one does
// nothing or answers false.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_version.h"
#include "app/program_preferences.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/diagnostics_values.h"
#include "settings/launch_at_login.h"
#include "settings/settings_outside.h"
#include "settings/settings_window_controller.h"
#include "ui/symbol_source.h"

namespace ombrix {

struct ColorPanelOwner;
class CustomIconStore;
class ItemOpener;
class PermissionCenter;
class PrivacyGuard;

class AppSettingsOutside final : public SettingsOutside {
public:
    struct Services {
        Platform platform;
        OSVersionFlags flags;
        AppVersion version;
        // The program's one preferences, whose privacy guard choice the guard's hiding client follows.
        std::shared_ptr<ProgramPreferences> preferences;
        // The object graph's parts; each answers none until the graph exists.
        std::function<std::shared_ptr<PermissionCenter>()> permissions;
        std::function<std::shared_ptr<CustomIconStore>()> iconStore;
        std::function<std::shared_ptr<PrivacyGuard>()> privacyGuard;
        std::function<std::shared_ptr<ItemOpener>()> opener;
        std::function<std::optional<DiagnosticsGraph>()> diagnosticsGraph;
    };

    explicit AppSettingsOutside(Services services) : services_(std::move(services)) {}

    void setPermissionWatcher(bool active) override;
    void requestPermissionRead() override;
    bool editKeyEquivalent(const Event& event) override;
    bool isAllowedLocation() const override;
    bool isImageChooserOpen() const override;
    void cancelImageChooser() override;
    std::optional<std::string> locationProblem() const override;
    void requestAccessibility() override;
    void applyPrivacyGuardHidingClient() override;
    void cancelOpening() override;
    std::shared_ptr<SettingsPermissions> permissions() override;
    std::shared_ptr<SettingsPermissions> onboardingPermissions() override;
    std::function<ApplicationsCopy()> applicationsCopier() const override;
    AppVersionTexts versionTexts() const override;
    Task<DiagnosticsPermissions> diagnosticsPermissions() override;
    std::vector<std::string> watchdogReportLines() const override;
    std::optional<DiagnosticsGraph> diagnosticsGraph() const override;

private:
    Services services_;
};

// The tab a caller below the Settings window names by its raw text: none for none, General for a text
// that is no tab.
std::optional<SettingsTab> settingsTab(const std::optional<std::string>& raw);

// The program's Settings window over the platform: a tab without a maker in `tabViews` shows an empty
// grouped form. Its views reach the trackpad's haptics and the program's shared colour panel, whose
// current control `colorPanelOwner` records (none: no shared colour panel); its symbols are drawn with
// `symbols` (none draws none), which outlives the window.
std::shared_ptr<SettingsWindowController> makeSettingsWindow(const Platform& platform,
                                                             std::shared_ptr<LaunchAtLogin> launchAtLogin,
                                                             std::shared_ptr<SettingsOutside> outside,
                                                             std::shared_ptr<const SettingsTabViews> tabViews,
                                                             std::shared_ptr<ColorPanelOwner> colorPanelOwner,
                                                             const ui::SymbolSource* symbols = nullptr);

}  // namespace ombrix
