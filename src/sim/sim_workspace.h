// The simulated workspace: running applications and their notifications, opening URLs.
#pragma once

#include <memory>

#include "platform/workspace.h"

namespace ombrix {

class SimModel;

class SimWorkspace final : public Workspace {
public:
    explicit SimWorkspace(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::vector<RunningApplicationRef> runningApplications() const override;
    RunningApplicationRef runningApplication(pid_t pid) const override;
    std::vector<RunningApplicationRef> runningApplications(
        const std::string& bundleIdentifier) const override;
    RunningApplicationRef frontmostApplication() const override;
    RunningApplicationRef menuBarOwningApplication() const override;
    Subscription observeRunningApplications(std::function<void()> handler) override;
    Subscription observe(WorkspaceNotification notification, NotificationHandler handler) override;
    // Every app bundle on the simulated disk with the identifier, in the byte order of their paths.
    std::vector<std::string> applicationPaths(const std::string& bundleIdentifier) const override;
    bool openURL(const std::string& url) override;
    // Launches the app at the path, or brings forward the copy running from there; records the request.
    void openApplication(const std::string& path, const OpenConfiguration& configuration,
                         OpenApplicationCompletion completion) override;
    bool activateFileViewerSelecting(const std::vector<std::string>& paths) override;
    bool activate(pid_t pid) override;
    bool terminate(pid_t pid) override;
    bool forceTerminate(pid_t pid) override;
    // A bundle of the world gets its own tile (see sim_icons.h); anything else the generic file icon.
    Image iconForFile(const std::string& path) const override;
    Image genericApplicationIcon() const override;
    std::optional<std::string> desktopImageURL(DisplayID display) const override;
    DesktopImageOptions desktopImageOptions(DisplayID display) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
