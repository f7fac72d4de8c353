/*
 * Forwards the settings layer's permission calls to the shared permission center. Each coroutine
 * helper takes its own copy of the center pointer, so the center stays alive until the task
 * finishes.
 */
#include "app/app_settings_permissions.h"

namespace ombrix {

namespace {

// Answers the accessibility flag of a fresh reading awaited from the center, not the cached trust
// value.
Task<bool> trustOfFreshReading(std::shared_ptr<PermissionCenter> center) {
    const PermissionReading reading = co_await center->refreshed();
    co_return reading.accessibility;
}

Task<void> centerAccessibilityRequest(std::shared_ptr<PermissionCenter> center) {
    co_await center->requestAccessibility();
}

Task<void> centerScreenCaptureRequest(std::shared_ptr<PermissionCenter> center) {
    co_await center->requestScreenCapture();
}

}  // namespace

void AppSettingsPermissions::setOnboardingWatcher(bool active) {
    center_->setWatcher(PermissionCenter::Watcher::onboarding, active);
}

Task<bool> AppSettingsPermissions::refreshedAccessibility() {
    return trustOfFreshReading(center_);
}

Task<void> AppSettingsPermissions::requestAccessibility() {
    return centerAccessibilityRequest(center_);
}

Task<void> AppSettingsPermissions::requestScreenCapture() {
    return centerScreenCaptureRequest(center_);
}

}  // namespace ombrix
