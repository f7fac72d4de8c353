#include "sim/sim_notifications_model.h"

#include <vector>

#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

constexpr const char* kOwnDefaultDomain = "com.velmorn.ombrix";

}  // namespace

void SimNotificationsModel::startLocked() {
    const SimScenario& scenario = model_.scenario;
    std::string ownDomain = scenario.own.bundleIdentifier.value_or(kOwnDefaultDomain);
    ownDefaults = domainLocked(ownDomain, false);
    for (const SimDomainValue& v : scenario.domains) {
        domainLocked(v.domain, v.currentHost)->set(v.key, v.value);
    }
}

// ---------------------------------------------------------------- Notifications

void SimNotificationsModel::changedLocked() {
    ++generation;
    if (changePosted) {
        return;
    }
    changePosted = true;
    model_.postLocked([weak = model_.weak_from_this()] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<std::shared_ptr<SimHandler<std::function<void()>>>> observers;
        {
            SimModel::Transaction tx(*self);
            self->notifications.changePosted = false;
            for (auto& [token, h] : self->notifications.changeObservers) {
                observers.push_back(h);
            }
        }
        for (auto& h : observers) {
            if (h->active) {
                h->fn();
            }
        }
    });
}

void SimNotificationsModel::notifyRunningListLocked() {
    for (auto& [token, h] : runningListObservers) {
        model_.postLocked([h = h] {
            if (h->active) {
                h->fn();
            }
        });
    }
}

void SimNotificationsModel::notifyWorkspaceLocked(WorkspaceNotification kind, RunningApplicationRef app) {
    for (auto& [token, entry] : workspaceObservers) {
        if (entry.first != kind) {
            continue;
        }
        model_.postLocked([h = entry.second, kind, app] {
            if (h->active) {
                h->fn(kind, app);
            }
        });
    }
}

void SimNotificationsModel::postDistributedLocked(const std::string& name) {
    for (auto& [token, entry] : distributedObservers) {
        if (entry.first != name) {
            continue;
        }
        model_.postLocked([h = entry.second, name] {
            if (h->active) {
                h->fn(name);
            }
        });
    }
}

// ---------------------------------------------------------------- Domains and time

std::shared_ptr<UserDefaults> SimNotificationsModel::domainLocked(const std::string& domain,
                                                                  bool currentHost) {
    auto& map = currentHost ? hostDomains : domains;
    auto it = map.find(domain);
    if (it != map.end()) {
        return it->second;
    }
    std::filesystem::path folder = model_.home / "Library" / "Preferences";
    if (currentHost) {
        folder /= "ByHost";
    }
    auto defaults = std::make_shared<UserDefaults>(domain, folder);
    map.emplace(domain, defaults);
    return defaults;
}

Clock& SimNotificationsModel::clock() const {
    return Runtime::current().clock();
}

void SimNotificationsModel::spend(Duration d) const {
    // The world only says how long the call takes; the runtime decides what that costs the caller.
    Runtime::current().spend(d);
}

}  // namespace ombrix
