#include "sim/sim_workspace.h"

#include "sim/sim_model.h"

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
    SimModel::Transaction tx(*model_);
    int token = model_->notifications.nextToken++;
    auto h = std::make_shared<SimHandler<std::function<void()>>>(std::move(handler));
    model_->notifications.runningListObservers.emplace(token, h);
    return Subscription([weak = std::weak_ptr<SimModel>(model_), token, h] {
        h->active = false;
        if (auto m = weak.lock()) {
            SimModel::Transaction inner(*m);
            m->notifications.runningListObservers.erase(token);
        }
    });
}

Subscription SimWorkspace::observe(WorkspaceNotification notification, NotificationHandler handler) {
    SimModel::Transaction tx(*model_);
    int token = model_->notifications.nextToken++;
    auto h = std::make_shared<SimHandler<NotificationHandler>>(std::move(handler));
    model_->notifications.workspaceObservers.emplace(token, std::make_pair(notification, h));
    return Subscription([weak = std::weak_ptr<SimModel>(model_), token, h] {
        h->active = false;
        if (auto m = weak.lock()) {
            SimModel::Transaction inner(*m);
            m->notifications.workspaceObservers.erase(token);
        }
    });
}

bool SimWorkspace::openURL(const std::string& url) {
    SimModel::Transaction tx(*model_);
    // Every URL opened is recorded; an empty one opens nothing.
    if (url.empty()) {
        return false;
    }
    model_->processes.openedURLs.push_back(url);
    return true;
}

bool SimWorkspace::activate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.activateLocked(pid);
}

bool SimWorkspace::terminate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.quitLocked(pid);
}

bool SimWorkspace::forceTerminate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.quitLocked(pid);
}

}  // namespace ombrix
