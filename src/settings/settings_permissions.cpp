/*
 * Starts permission requests as detached tasks. Each public function moves the shared pointer into
 * a coroutine and spawns it, so the request outlives the button press and keeps the permission
 * object alive until it ends.
 */
#include "settings/settings_permissions.h"

namespace ombrix {

namespace {

Task<void> askForAccessibility(std::shared_ptr<SettingsPermissions> permissions) {
    co_await permissions->requestAccessibility();
}

Task<void> askForScreenCapture(std::shared_ptr<SettingsPermissions> permissions) {
    co_await permissions->requestScreenCapture();
}

}  // namespace

void startAccessibilityRequest(std::shared_ptr<SettingsPermissions> permissions) {
    spawn(askForAccessibility(std::move(permissions)));
}

void startScreenCaptureRequest(std::shared_ptr<SettingsPermissions> permissions) {
    spawn(askForScreenCapture(std::move(permissions)));
}

}  // namespace ombrix
