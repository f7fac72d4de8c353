// Stand-ins for what the Settings side asks of the application: its permission state and the rest of
// its side, each doing only what a test sets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/observation.h"
#include "settings/onboarding_model.h"
#include "settings/settings_outside.h"
#include "settings/settings_permissions.h"
#include "ui/primitives.h"

namespace ombrix::testing {

// The permission center as onboarding sees it: the flags as the test sets them, each fresh reading
// counted and answered at once.
class FakePermissions final : public SettingsPermissions {
public:
    bool isAccessibilityTrusted() const override { return trusted.get(); }
    bool isScreenCaptureGranted() const override { return screenCapture.get(); }
    bool hasPromptedForAccessibility() const override { return promptedForAccessibility.get(); }
    bool hasPromptedForScreenCapture() const override { return promptedForScreenCapture.get(); }
    void setOnboardingWatcher(bool active) override {
        calls.push_back(active ? "watcher on" : "watcher off");
    }
    Task<bool> refreshedAccessibility() override { return reading(this); }
    // A request asks the system once, then opens System Settings.
    Task<void> requestAccessibility() override {
        return request(this, promptedForAccessibility, "Accessibility");
    }
    Task<void> requestScreenCapture() override {
        return request(this, promptedForScreenCapture, "Screen Recording");
    }

    Observable<bool> trusted{false};
    Observable<bool> screenCapture{false};
    Observable<bool> promptedForAccessibility{false};
    Observable<bool> promptedForScreenCapture{false};
    int readings = 0;
    std::vector<std::string> calls;

private:
    static Task<bool> reading(FakePermissions* self) {
        ++self->readings;
        co_return self->trusted.peek();
    }
    static Task<void> request(FakePermissions* self, Observable<bool>& prompted, std::string what) {
        self->calls.push_back((prompted.peek() ? "settings for " : "prompt for ") + what);
        prompted.setIfChanged(true);
        co_return;
    }
};

// A list of apps to hide that only shows a word.
class CountedList final : public OnboardingAppList {
public:
    ui::View view() const override { return ui::text("apps"); }
};

// The application side, recording what is asked of it.
class QuietOutside final : public SettingsOutside {
public:
    void setPermissionWatcher(bool) override {}
    void requestPermissionRead() override {}
    bool editKeyEquivalent(const Event&) override { return false; }
    bool isAllowedLocation() const override { return !problem; }
    bool isImageChooserOpen() const override { return false; }
    void cancelImageChooser() override {}
    std::optional<std::string> locationProblem() const override { return problem; }
    void applyPrivacyGuardHidingClient() override {
        calls.push_back(privacyNote ? privacyNote() : "privacy guard client");
    }
    std::shared_ptr<SettingsPermissions> permissions() override { return shared; }
    std::shared_ptr<SettingsPermissions> onboardingPermissions() override { return shared; }

    std::shared_ptr<SettingsPermissions> shared;
    std::optional<std::string> problem;
    std::vector<std::string> calls;
    // What a call of the privacy guard's client records, when set.
    std::function<std::string()> privacyNote;
};

}  // namespace ombrix::testing
