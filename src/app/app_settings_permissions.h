// The permission center as onboarding and the Safety tab see it. It holds the center it was made with;
// the requests and readings it hands out hold the center too, so they finish even when the view that
// asked is gone. Main thread.
#pragma once

#include <memory>

#include "app/permission_center.h"
#include "settings/settings_permissions.h"

namespace ombrix {

class AppSettingsPermissions final : public SettingsPermissions {
public:
    explicit AppSettingsPermissions(std::shared_ptr<PermissionCenter> center) : center_(std::move(center)) {}

    bool isAccessibilityTrusted() const override { return center_->isAccessibilityTrusted(); }
    bool isScreenCaptureGranted() const override { return center_->isScreenCaptureGranted(); }
    bool hasPromptedForAccessibility() const override { return center_->hasPromptedForAccessibility(); }
    bool hasPromptedForScreenCapture() const override { return center_->hasPromptedForScreenCapture(); }
    void setOnboardingWatcher(bool active) override;
    Task<bool> refreshedAccessibility() override;
    Task<void> requestAccessibility() override;
    Task<void> requestScreenCapture() override;

    const std::shared_ptr<PermissionCenter>& center() const { return center_; }

private:
    std::shared_ptr<PermissionCenter> center_;
};

}  // namespace ombrix
