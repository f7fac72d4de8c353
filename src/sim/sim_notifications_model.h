// The simulated Mac's notifications, preferences domains and time: one part of `SimModel`.
//
// Holds every observer registered through the platform (running-list changes, workspace, distributed
// notifications, signals, will-terminate) and the world's own change observers, the preferences domains
// of every app (any host and current host) with the program's own domain, and how a simulated call
// spends time. Each kind of observer is a handler list: a notification made under the model's lock is
// handed over once the lock is released, in order with the model's posts, and each handler runs on its
// own executor (the main loop unless it chose another); a handler whose subscription ended is not called.
// Everything here is guarded by the model's lock, except `spend` and `clock`, which take no lock of their
// caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/handler_list.h"
#include "runtime/user_defaults.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimNotificationsModel {
public:
    explicit SimNotificationsModel(SimModel& model) : model_(model) {}
    SimNotificationsModel(const SimNotificationsModel&) = delete;
    SimNotificationsModel& operator=(const SimNotificationsModel&) = delete;

    // The program's own domain and the scenario's values in other domains.
    void startLocked();

    // Something visible changed: the generation grows and the change observers hear of it once on the
    // main loop, however many changes come before they run.
    void changedLocked();
    void notifyRunningListLocked();
    void notifyWorkspaceLocked(WorkspaceNotification kind, RunningApplicationRef app);
    void postDistributedLocked(const std::string& name);
    void postSignalLocked(int signal);

    // The domain's defaults, made on first use; `currentHost` is the by-host form.
    std::shared_ptr<UserDefaults> domainLocked(const std::string& domain, bool currentHost);
    // The home's preferences folder, or its per-host one.
    std::filesystem::path preferencesFolderLocked(bool currentHost) const;
    // Puts `bytes` on the disk as the domain's file before anything reads it.
    void placeOwnDefaultsFileLocked(const std::string& domain, const std::string& bytes);

    // Spends the time a simulated call takes, through the runtime. Never under the model's lock: the
    // world must stay usable while a slow app keeps its caller waiting.
    void spend(Duration d) const;
    Clock& clock() const;

    // ======== State (guarded by the model's lock) ========
    HandlerList<void()> runningListHandlers;
    HandlerList<void(WorkspaceNotification, RunningApplicationRef)> workspaceHandlers;
    HandlerList<void(std::string)> distributedHandlers;
    HandlerList<void(int)> signalHandlers;
    // The signals that have a handler, one entry per registration: without one, a termination signal
    // takes its default action.
    std::multiset<int> handledSignals;
    HandlerList<void()> changeHandlers;
    HandlerList<void()> willTerminateHandlers;
    // The program became the active app.
    HandlerList<void()> didBecomeActiveHandlers;
    bool changePosted = false;
    uint64_t generation = 1;

    // Preferences domains: any host and current host, and the program's own domain.
    std::map<std::string, std::shared_ptr<UserDefaults>> domains;
    std::map<std::string, std::shared_ptr<UserDefaults>> hostDomains;
    std::shared_ptr<UserDefaults> ownDefaults;

private:
    SimModel& model_;
};

}  // namespace ombrix
