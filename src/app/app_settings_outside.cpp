/*
 * Fills in what the Settings side needs of the application, over a bundle of platform services,
 * version flags, preferences and lookups of the object graph's parts. Each method that needs a
 * graph part calls its lookup afresh every time and does nothing, or answers false or none, when
 * the lookup gives none, so one object serves both before and after the graph is built. Onboarding
 * permissions alone fall back to a permission center of their own. The file also maps a raw tab
 * text to a tab and assembles the Settings window's services from the platform.
 */
#include "app/app_settings_outside.h"

#include "app/app_settings_permissions.h"
#include "app/edit_key_equivalent.h"
#include "app/install_location_validator.h"
#include "app/permission_center.h"
#include "app/privacy_guard.h"
#include "config/preferences.h"
#include "custom-icons/custom_icon_store.h"
#include "opening/item_opener.h"
#include "runtime/task.h"
#include "settings/theme/freeform_color_link.h"
#include "ui/platform_environment.h"

namespace ombrix {

bool AppSettingsOutside::isImageChooserOpen() const {
    const std::shared_ptr<CustomIconStore> store = services_.iconStore();
    // No store, as before the graph exists, reads as no chooser open.
    return store && store->isChoosing();
}

void AppSettingsOutside::cancelImageChooser() {
    if (auto store = services_.iconStore()) {
        store->cancelChooser();
    }
}

void AppSettingsOutside::setPermissionWatcher(bool active) {
    if (auto permissions = services_.permissions()) {
        permissions->setWatcher(PermissionCenter::Watcher::settings, active);
    }
}

void AppSettingsOutside::requestPermissionRead() {
    if (auto permissions = services_.permissions()) {
        permissions->requestRead();
    }
}

bool AppSettingsOutside::editKeyEquivalent(const Event& event) {
    return ombrix::editKeyEquivalent(event, *services_.platform.application, this);
}

bool AppSettingsOutside::isAllowedLocation() const {
    return InstallLocationValidator::isAllowedLocation(services_.platform, services_.flags);
}

std::optional<std::string> AppSettingsOutside::locationProblem() const {
    const Platform& platform = services_.platform;
    // The main bundle's path is classified against the file system on every call, so a move of the
    // app is seen the next time; problemText turns that class into text for the running macOS.
    const InstallLocation location =
        classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem);
    return InstallLocationValidator::problemText(location, services_.flags);
}

void AppSettingsOutside::requestAccessibility() {
    if (auto permissions = services_.permissions()) {
        spawn(permissions->requestAccessibility());
    }
}

void AppSettingsOutside::applyPrivacyGuardHidingClient() {
    if (auto guard = services_.privacyGuard()) {
        // The guard's hiding client follows the preference as it stands now, read at each call;
        // without a guard the choice waits until the next call finds one.
        guard->setClient(PrivacyGuard::Client::hiding, services_.preferences->get()->privacyGuardEnabled());
    }
}

void AppSettingsOutside::cancelOpening() {
    if (auto opener = services_.opener()) {
        opener->cancel();
    }
}

std::shared_ptr<SettingsPermissions> AppSettingsOutside::permissions() {
    std::shared_ptr<PermissionCenter> center = services_.permissions();
    // Each call wraps the center in a new AppSettingsPermissions, so two calls give two wrappers
    // over the same center.
    return center ? std::make_shared<AppSettingsPermissions>(std::move(center)) : nullptr;
}

std::shared_ptr<SettingsPermissions> AppSettingsOutside::onboardingPermissions() {
    // The graph's center comes first, so onboarding and the rest of the program watch one set of
    // permission states once the graph exists.
    if (std::shared_ptr<SettingsPermissions> shared = permissions()) {
        return shared;
    }
    // Before the object graph exists onboarding reads the permissions for itself.
    const Platform& platform = services_.platform;
    // The fallback center uses the platform's accessibility, permissions and workspace services
    // and the standard defaults; every call made without a graph builds another one.
    return std::make_shared<AppSettingsPermissions>(PermissionCenter::make(
        PermissionCenter::Services{platform.accessibility, platform.permissions, platform.workspace},
        platform.standardDefaults));
}

std::function<SettingsOutside::ApplicationsCopy()> AppSettingsOutside::applicationsCopier() const {
    // The platform's services and the version flags are safe on any thread.
    return [platform = services_.platform, flags = services_.flags]() -> ApplicationsCopy {
        const InstallLocationValidator::MoveResult result =
            InstallLocationValidator::moveToApplications(platform, flags);
        if (const auto* path = std::get_if<std::string>(&result)) {
            return {*path, {}};
        }
        if (const auto* refused = std::get_if<InstallLocationValidator::MoveError>(&result)) {
            return {std::nullopt, refused->description()};
        }
        // A result that is neither a path nor a MoveError is read as a FileError; a success
        // carries the path and no message, a failure a message and no path.
        return {std::nullopt, std::get<FileError>(result).description};
    };
}

std::optional<SettingsTab> settingsTab(const std::optional<std::string>& raw) {
    if (!raw) {
        return std::nullopt;
    }
    // An unknown text gives General through value_or, so only an absent text yields none.
    return SettingsTab::fromRawValue(*raw).value_or(SettingsTab::general);
}

std::shared_ptr<SettingsWindowController> makeSettingsWindow(const Platform& platform,
                                                             std::shared_ptr<LaunchAtLogin> launchAtLogin,
                                                             std::shared_ptr<SettingsOutside> outside,
                                                             std::shared_ptr<const SettingsTabViews> tabViews,
                                                             std::shared_ptr<ColorPanelOwner> colorPanelOwner,
                                                             const ui::SymbolSource* symbols) {
    SettingsWindowController::Services services;
    services.windows = platform.windows;
    services.application = platform.application;
    services.defaults = platform.standardDefaults;
    services.launchAtLogin = std::move(launchAtLogin);
    services.outside = std::move(outside);
    // A null tabViews becomes an empty set, so the controller always has one to look tabs up in.
    services.tabViews = tabViews ? std::move(tabViews) : std::make_shared<const SettingsTabViews>();
    services.hosting.appearance = platform.appearance;
    services.hosting.windows = platform.windows;
    services.hosting.menus = platform.menus;
    services.hosting.pasteboard = platform.pasteboard;
    services.hosting.inputMethod = platform.inputMethod;
    // The Theme section's sliders tap the trackpad as they pass a stop.
    services.hosting.environment.set(ui::hapticsKey, platform.haptics);
    // Without an owner the colour panel key stays unset in the hosting environment.
    if (colorPanelOwner) {
        services.hosting.environment.set(sharedColorPanelKey,
                                         SharedColorPanel{platform.colorPanel, std::move(colorPanelOwner)});
    }
    services.hosting.symbols = symbols;
    return SettingsWindowController::make(std::move(services));
}

}  // namespace ombrix
