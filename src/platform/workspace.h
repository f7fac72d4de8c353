// The workspace: running applications, their notifications, opening URLs.
//
// A `RunningApplication` is a live object: its fields may change after it is handed out (an app ends,
// its name changes), so readers check `isTerminated`. Its getters are thread-safe.
//
// Threads. `runningApplications` and the lookups may be called from any thread. The running-list
// observation's handler may be called on any thread (macOS delivers it from elsewhere; the simulation
// delivers it through the main loop); it gets no initial call. Every workspace notification is
// delivered on the main thread. One launch gives both a running-list change and a did-launch
// notification; one quit gives a change and a did-terminate notification.
#pragma once

#include <sys/types.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/displays.h"
#include "runtime/clock.h"
#include "runtime/image.h"
#include "runtime/property_list.h"
#include "runtime/subscription.h"

namespace ombrix {

class RunningApplication {
public:
    virtual ~RunningApplication() = default;
    virtual pid_t processIdentifier() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::optional<std::string> localizedName() const = 0;
    // File-system paths of the bundle and the executable (not percent-encoded).
    virtual std::optional<std::string> bundlePath() const = 0;
    virtual std::optional<std::string> executablePath() const = 0;
    virtual std::optional<Date> launchDate() const = 0;
    virtual bool isTerminated() const = 0;
    virtual bool isActive() const = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
};

using RunningApplicationRef = std::shared_ptr<RunningApplication>;

enum class WorkspaceNotification {
    didLaunchApplication,
    didTerminateApplication,
    didActivateApplication,
    didWake,
    screensDidWake,
    sessionDidBecomeActive,
    sessionDidResignActive,
    activeSpaceDidChange,
    // The application's notification that the screens' arrangement or parameters changed.
    didChangeScreenParameters,
};

// How the desktop draws its picture on one screen, as its options hold them: each option only when set,
// and each as whatever value it holds (the scaling a number from 0 to 3, the clipping a Bool, in
// principle). The fill colour is in sRGB; none when there is none or it does not convert to sRGB.
struct DesktopImageOptions {
    std::optional<PropertyListValue> imageScaling;
    std::optional<PropertyListValue> allowClipping;
    std::optional<Rgba8> fillColor;

    bool operator==(const DesktopImageOptions&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // Every running application, in the workspace's order (terminated entries may appear).
    virtual std::vector<RunningApplicationRef> runningApplications() const = 0;
    virtual RunningApplicationRef runningApplication(pid_t pid) const = 0;
    // Every running application with exactly this bundle identifier.
    virtual std::vector<RunningApplicationRef> runningApplications(
        const std::string& bundleIdentifier) const = 0;
    virtual RunningApplicationRef frontmostApplication() const = 0;
    virtual RunningApplicationRef menuBarOwningApplication() const = 0;

    // Called whenever the running list changes; may arrive on any thread; no initial call.
    virtual Subscription observeRunningApplications(std::function<void()> handler) = 0;
    // `application` is the app concerned for launch, terminate and activate; null otherwise.
    using NotificationHandler = std::function<void(WorkspaceNotification, RunningApplicationRef application)>;
    virtual Subscription observe(WorkspaceNotification notification, NotificationHandler handler) = 0;

    // The file-system paths of the application bundles that carry this bundle identifier (compared
    // without regard to case, as Launch Services does), in the workspace's order: the first is the copy
    // it would open. Empty when no such app is installed. Any thread.
    virtual std::vector<std::string> applicationPaths(const std::string& bundleIdentifier) const = 0;

    // Opens a URL; false when nothing opens it.
    virtual bool openURL(const std::string& url) = 0;

    // How an app is opened: whether it comes to the front, and whether it joins the recent items.
    struct OpenConfiguration {
        bool activates = true;
        bool addsToRecentItems = true;
    };
    // What opening an app came to: the running app (launched now, or already running and brought
    // forward), or the error's description.
    struct OpenedApplication {
        RunningApplicationRef application;
        std::optional<std::string> error;
    };
    using OpenApplicationCompletion = std::function<void(OpenedApplication)>;
    // Opens the app bundle at `path` as the Finder would; `completion` is called once, on the main
    // thread, never inside the call. A workspace that cannot open apps answers an error.
    virtual void openApplication(const std::string& path, const OpenConfiguration& configuration,
                                 OpenApplicationCompletion completion);
    // Shows the items at `paths` selected in a Finder window; false when nothing is shown. A workspace
    // without a file viewer shows nothing.
    virtual bool activateFileViewerSelecting(const std::vector<std::string>& /*paths*/) { return false; }
    virtual bool activate(pid_t pid) = 0;
    virtual bool terminate(pid_t pid) = 0;
    virtual bool forceTerminate(pid_t pid) = 0;

    // The icon the Finder shows for the item at `path`: an app bundle's own icon, a generic icon for
    // any other file, folder or missing item. Main thread. Empty only where a workspace draws no icons.
    virtual Image iconForFile(const std::string& /*path*/) const { return Image(); }
    // The generic application icon (the icon of the application-bundle content type). Main thread.
    virtual Image genericApplicationIcon() const { return Image(); }

    // The desktop picture of the screen of `display`: the URL of its image (a "file://" URL, or another
    // kind), none when the screen has none; and the options it is drawn with. Main thread. A workspace
    // without desktops answers none and no options.
    virtual std::optional<std::string> desktopImageURL(DisplayID /*display*/) const { return std::nullopt; }
    virtual DesktopImageOptions desktopImageOptions(DisplayID /*display*/) const { return {}; }
};

}  // namespace ombrix
