#include "sim/sim_workspace.h"

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_icons.h"
#include "sim/sim_model.h"
#include "sim/sim_record_history.h"

namespace ombrix {

std::vector<RunningApplicationRef> SimWorkspace::runningApplications() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.runningApplicationsLocked();
}

RunningApplicationRef SimWorkspace::runningApplication(pid_t pid) const {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Process* p = model_->processes.processLocked(pid);
    return p && p->isApp ? RunningApplicationRef(p->running) : nullptr;
}

std::vector<RunningApplicationRef> SimWorkspace::runningApplications(
    const std::string& bundleIdentifier) const {
    SimModel::Transaction tx(*model_);
    std::vector<RunningApplicationRef> apps;
    for (const auto& [serial, p] : model_->processes.list) {
        if (p.isApp && p.bundleIdentifier == bundleIdentifier) {
            apps.push_back(p.running);
        }
    }
    return apps;
}

RunningApplicationRef SimWorkspace::frontmostApplication() const {
    return menuBarOwningApplication();
}

RunningApplicationRef SimWorkspace::menuBarOwningApplication() const {
    SimModel::Transaction tx(*model_);
    if (!model_->processes.frontPID) {
        return nullptr;
    }
    const SimProcessesModel::Process* p = model_->processes.processLocked(*model_->processes.frontPID);
    return p ? RunningApplicationRef(p->running) : nullptr;
}

Subscription SimWorkspace::observeRunningApplications(std::function<void()> handler) {
    return model_->notifications.runningListHandlers.add(std::move(handler));
}

Subscription SimWorkspace::observe(WorkspaceNotification notification, NotificationHandler handler) {
    return model_->notifications.workspaceHandlers.add(
        [notification, handler = std::move(handler)](WorkspaceNotification kind, RunningApplicationRef app) {
            if (kind == notification) {
                handler(kind, app);
            }
        });
}

std::vector<std::string> SimWorkspace::applicationPaths(const std::string& bundleIdentifier) const {
    SimModel::Transaction tx(*model_);
    // Launch Services knows every app on the disk by the identifier its information list gives; where an
    // app lies twice, the simulation fixes the order as that of the paths.
    return model_->disk.appBundlesLocked(bundleIdentifier);
}

bool SimWorkspace::openURL(const std::string& url) {
    SimModel::Transaction tx(*model_);
    // Every URL opened is recorded; an empty one opens nothing.
    if (url.empty()) {
        return false;
    }
    appendKeepingLatest(model_->processes.openedURLs, url, model_->recordsKept);
    // A URL the world refuses (no app claims it) is recorded as asked, and opens nothing.
    return !model_->processes.refusedURLs.contains(url);
}

void SimWorkspace::openApplication(const std::string& path, const OpenConfiguration& configuration,
                                   OpenApplicationCompletion completion) {
    OpenedApplication answer;
    Duration takes{0};
    {
        SimModel::Transaction tx(*model_);
        const SimProcessesModel::AppOpen open = model_->processes.openApplicationLocked(
            path, configuration.activates, configuration.addsToRecentItems);
        takes = model_->processes.appOpenTime;
        answer.error = open.error;
        if (open.pid) {
            if (const SimProcessesModel::Process* p = model_->processes.processLocked(*open.pid)) {
                answer.application = p->running;
            }
        }
    }
    // macOS answers on the main queue once the launch finished, never inside the call.
    Runtime::current().mainLoop().schedule(
        takes, [completion = std::move(completion), answer = std::move(answer)] { completion(answer); });
}

bool SimWorkspace::activateFileViewerSelecting(const std::vector<std::string>& paths) {
    SimModel::Transaction tx(*model_);
    // The Finder comes forward with a window selecting the items; nothing to select shows nothing.
    if (paths.empty()) {
        return false;
    }
    appendKeepingLatest(model_->processes.revealedInFinder, paths, model_->recordsKept);
    return true;
}

bool SimWorkspace::activate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.activateLocked(pid);
}

bool SimWorkspace::terminate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    // An app may refuse a terminate request (unsaved work the person keeps); it goes on running.
    if (const SimProcessesModel::Process* process = model_->processes.processLocked(pid);
        process && process->refusesTerminate) {
        return false;
    }
    return model_->processes.quitLocked(pid);
}

bool SimWorkspace::forceTerminate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.quitLocked(pid);
}

Image SimWorkspace::iconForFile(const std::string& path) const {
    std::string key;
    std::string name;
    SimPictureSpec icon;
    {
        SimModel::Transaction tx(*model_);
        // Every ask draws the icon anew; callers that show many rows keep what they got.
        ++model_->processes.iconReads[path];
        const SimProcessesModel::Bundle* bundle = model_->processes.bundleLocked(path);
        if (!bundle) {
            return SimIcons::genericFileIcon();
        }
        key = bundle->bundleIdentifier.value_or(bundle->path);
        name = bundle->name;
        icon = bundle->icon;
    }
    // An icon the bundle carries is drawn as it is; the Finder makes one for a bundle without.
    if (icon.png && !icon.png->isEmpty()) {
        return *icon.png;
    }
    return SimIcons::appIcon(key, name, icon.symbol);
}

Image SimWorkspace::genericApplicationIcon() const {
    {
        SimModel::Transaction tx(*model_);
        ++model_->processes.genericIconReads;
    }
    return SimIcons::genericApplicationIcon();
}

std::optional<std::string> SimWorkspace::desktopImageURL(DisplayID display) const {
    SimModel::Transaction tx(*model_);
    for (const SimDisplaysModel::Display& d : model_->displays.list) {
        if (d.id == display) {
            return d.desktopImageURL;
        }
    }
    return std::nullopt;
}

DesktopImageOptions SimWorkspace::desktopImageOptions(DisplayID display) const {
    SimModel::Transaction tx(*model_);
    for (const SimDisplaysModel::Display& d : model_->displays.list) {
        if (d.id == display) {
            return d.desktopImageOptions;
        }
    }
    return {};
}

}  // namespace ombrix
