/*
 * Sets up the simulated Mac's preferences domains, folds change notices together, and hands
 * running-list, workspace, distributed and signal notices to their handler lists through the
 * model's delivery. `startLocked` puts the scenario's own defaults file on disk first, then makes
 * the program's domain and sets the scenario's values, then sets the values the scenario gives in
 * other domains. Domains are cached by name in two maps, one for any host and one for by-host, so
 * every caller of a domain shares one `UserDefaults`. Time and its cost come from the current
 * runtime, not from the model.
 */
#include "sim/sim_notifications_model.h"

#include <vector>

#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

// The order matters: the file must be on disk before `domainLocked` first makes the program's
// domain over the preferences folder; the scenario's own values are set after that.
void SimNotificationsModel::startLocked() {
    const SimScenario& scenario = model_.scenario;
    const std::string ownDomain = scenario.own.defaultsDomain();
    if (scenario.own.defaultsFile) {
        placeOwnDefaultsFileLocked(ownDomain, *scenario.own.defaultsFile);
    }
    // False: the program's own domain is the any-host form.
    ownDefaults = domainLocked(ownDomain, false);
    for (const auto& [key, value] : scenario.own.defaults) {
        ownDefaults->set(key, value);
    }
    // Each value goes to its domain's any-host or by-host form, and a domain not used before is
    // made here.
    for (const SimDomainValue& v : scenario.domains) {
        domainLocked(v.domain, v.currentHost)->set(v.key, v.value);
    }
}

void SimNotificationsModel::placeOwnDefaultsFileLocked(const std::string& domain, const std::string& bytes) {
    // macOS reads a domain's file as it finds it on the disk, damaged or not.
    const std::filesystem::path folder = preferencesFolderLocked(false);
    const FileStatus made = makeFolders(folder);
    // When `makeFolders` fails, the write is skipped and that failure becomes the result, so the
    // log below names whichever step failed.
    const FileStatus written = made ? writeFileAtomically(folder / (domain + ".json"), bytes) : made;
    // A failure is only logged; `startLocked` goes on and makes the domain without the file.
    if (!written) {
        Logger(std::string(kLogSubsystem), "sim")
            .error("the scenario's defaults file could not be placed: {}", written.failure);
    }
}

// ---------------------------------------------------------------- Notifications

void SimNotificationsModel::changedLocked() {
    // The generation grows on every change, including changes folded into a post that is already
    // pending.
    ++generation;
    // While a post is pending, a later change only raises the generation, and that one post
    // reports every change.
    if (changePosted) {
        return;
    }
    changePosted = true;
    // The model is held weakly, so a pending post does not keep the model alive; if the model is
    // gone by then, nothing runs.
    model_.postLocked([weak = model_.weak_from_this()] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        {
            // The flag is cleared under the lock before any handler runs, so a change a handler
            // makes while it is notified posts a new round instead of being lost.
            SimModel::Transaction tx(*self);
            self->notifications.changePosted = false;
        }
        // Handlers are notified after the transaction ends, so they may take the model's lock
        // themselves.
        self->notifications.changeHandlers.notify();
    });
}

void SimNotificationsModel::notifyRunningListLocked() {
    // Every notice goes through `deliverLocked`, which hands it over once the lock is released.
    model_.deliverLocked([this] { runningListHandlers.notify(); });
}

void SimNotificationsModel::notifyWorkspaceLocked(WorkspaceNotification kind, RunningApplicationRef app) {
    // `kind` and `app` are captured by value, so the delivered call gets the values they had when
    // the notice was posted.
    model_.deliverLocked([this, kind, app] { workspaceHandlers.notify(kind, app); });
}

void SimNotificationsModel::postDistributedLocked(const std::string& name) {
    model_.deliverLocked([this, name] { distributedHandlers.notify(name); });
}

void SimNotificationsModel::postSignalLocked(int signal) {
    model_.deliverLocked([this, signal] { signalHandlers.notify(signal); });
}

// ---------------------------------------------------------------- Domains and time

std::filesystem::path SimNotificationsModel::preferencesFolderLocked(bool currentHost) const {
    // Example: with storage /tmp/s the folders are /tmp/s/Library/Preferences and
    // /tmp/s/Library/Preferences/ByHost.
    std::filesystem::path folder = model_.storage / "Library" / "Preferences";
    if (currentHost) {
        folder /= "ByHost";
    }
    return folder;
}

std::shared_ptr<UserDefaults> SimNotificationsModel::domainLocked(const std::string& domain,
                                                                  bool currentHost) {
    // A by-host domain and an any-host domain with the same name are separate entries; a name
    // already in its map returns the shared object.
    auto& map = currentHost ? hostDomains : domains;
    auto it = map.find(domain);
    if (it != map.end()) {
        return it->second;
    }
    const std::filesystem::path folder = preferencesFolderLocked(currentHost);
    auto defaults = std::make_shared<UserDefaults>(domain, folder);
    map.emplace(domain, defaults);
    return defaults;
}

// The clock is the current runtime's, not the model's.
Clock& SimNotificationsModel::clock() const {
    return Runtime::current().clock();
}

void SimNotificationsModel::spend(Duration d) const {
    // The world only says how long the call takes; the runtime decides what that costs the caller.
    Runtime::current().spend(d);
}

}  // namespace ombrix
