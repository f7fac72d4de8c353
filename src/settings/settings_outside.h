// SettingsOutside: what the Settings window and the login item need of the application shell, which sits
// above them: the permission center's Settings watcher and a fresh permission read, the Edit shortcuts
// for the window's text fields, the install-location rule, the custom icon store's image chooser, and
// the parts of the object graph the General tab acts on (the Accessibility request, the privacy guard's
// hiding client, the icon opener), and what the About tab and the diagnostics report read of the shell
// (the version values, a permission reading, the watchdog's stalls, the object graph's parts).
//
// Implemented by the application and handed over at construction. Before the object graph exists (or
// after it is gone) every call answers none or false, or does nothing. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "runtime/task.h"
#include "settings/diagnostics_values.h"
#include "settings/settings_permissions.h"

namespace ombrix {

class SettingsOutside {
public:
    virtual ~SettingsOutside() = default;

    // Adds (true) or removes (false) the Settings window as a watcher of permission state, so the
    // permission center polls every 3 s while the window is open.
    virtual void setPermissionWatcher(bool active) = 0;
    // One fresh read of the permissions, coalesced with a read already running.
    virtual void requestPermissionRead() = 0;
    // Cut, copy, paste, select all, undo and redo for a key-down with Command; whether an action was sent
    // and handled.
    virtual bool editKeyEquivalent(const Event& event) = 0;
    // Whether the running copy may register a login item from where it lies.
    virtual bool isAllowedLocation() const = 0;
    // The image chooser the custom icon store shows while the person picks an app's picture: whether one
    // is open, and cancelling it (as its Cancel button does).
    virtual bool isImageChooserOpen() const = 0;
    virtual void cancelImageChooser() = 0;
    // Why the running copy cannot hide from where it lies; none where it may (always below macOS 27).
    virtual std::optional<std::string> locationProblem() const { return std::nullopt; }
    // Asks for the Accessibility permission: the system's prompt the first time, System Settings after.
    virtual void requestAccessibility() {}
    // The privacy guard watches the camera and microphone for hiding exactly while the person's setting
    // asks for it.
    virtual void applyPrivacyGuardHidingClient() {}
    // Ends any opening of a hidden icon in progress.
    virtual void cancelOpening() {}
    // The object graph's permission state; none without it.
    virtual std::shared_ptr<SettingsPermissions> permissions() { return nullptr; }
    // The permission state onboarding shows: the object graph's, else a reading of its own; none once the
    // application is gone.
    virtual std::shared_ptr<SettingsPermissions> onboardingPermissions() { return nullptr; }

    // What a copy into /Applications came to: the copy's path, or the person-facing reason there is none.
    struct ApplicationsCopy {
        std::optional<std::string> path;
        std::string error;
    };
    // The copy of the running bundle into /Applications, made to run on any thread (it blocks until the
    // copy is done); none when the application is gone.
    virtual std::function<ApplicationsCopy()> applicationsCopier() const { return {}; }

    // The program's name and version values, as its bundle gives them.
    virtual AppVersionTexts versionTexts() const { return {}; }
    // One reading of the permissions for the diagnostics report, read off the main thread; every flag
    // false once the application is gone.
    virtual Task<DiagnosticsPermissions> diagnosticsPermissions() { co_return DiagnosticsPermissions{}; }
    // The watchdog's last stalls of the main thread, as the report prints them; none without a trace.
    virtual std::vector<std::string> watchdogReportLines() const { return {}; }
    // The parts of the object graph the report reads; none before the graph exists.
    virtual std::optional<DiagnosticsGraph> diagnosticsGraph() const { return std::nullopt; }
};

}  // namespace ombrix
