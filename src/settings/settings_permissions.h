// SettingsPermissions: the permission state the onboarding window and the Safety tab show, and the
// requests they make, over the application's permission center (which sits above them).
//
// Implemented by the application and handed over by `SettingsOutside`. The four flags are observable: a
// view that reads them while it draws follows their changes. Main thread.
#pragma once

#include <memory>

#include "runtime/task.h"

namespace ombrix {

class SettingsPermissions {
public:
    virtual ~SettingsPermissions() = default;

    virtual bool isAccessibilityTrusted() const = 0;
    virtual bool isScreenCaptureGranted() const = 0;
    // Whether the system was asked once already: after that a request opens System Settings instead.
    virtual bool hasPromptedForAccessibility() const = 0;
    virtual bool hasPromptedForScreenCapture() const = 0;

    // Onboarding shows permission state: the center reads every few seconds while it does.
    virtual void setOnboardingWatcher(bool active) = 0;
    // The Accessibility trust of a reading taken after the call; the flags follow the reading too.
    virtual Task<bool> refreshedAccessibility() = 0;
    // The system's prompt the first time, System Settings afterwards; nothing when already granted.
    virtual Task<void> requestAccessibility() = 0;
    virtual Task<void> requestScreenCapture() = 0;
};

// A request made as the person presses a button: a task of its own, which keeps the permission state
// alive until it ends. Presses are not coalesced: one after the prompt opens System Settings.
void startAccessibilityRequest(std::shared_ptr<SettingsPermissions> permissions);
void startScreenCaptureRequest(std::shared_ptr<SettingsPermissions> permissions);

}  // namespace ombrix
