/*
 * Implements the model's single lock and deferred work, its construction, path mapping and the
 * start-up that builds the scenario's world. A Transaction holds the mutex for its whole lifetime.
 * Operations under it queue main-loop posts and hand-overs in one list and same-thread work in
 * another. The destructor runs both lists only after unlocking. start copies the scenario's
 * switches into the parts, then starts the parts in a fixed order.
 */
#include "sim/sim_model.h"

#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix {

// ---------------------------------------------------------------- Transaction

SimModel::Transaction::Transaction(const SimModel& model)
    : model_(const_cast<SimModel&>(model)), lock_(model_.mutex) {}

SimModel::Transaction::~Transaction() {
    // Both lists are moved out before unlocking, so work these callbacks queue in a new
    // transaction goes into fresh lists, not this loop.
    std::vector<std::function<void()>> deliveries = std::move(model_.pendingDeliveries_);
    std::vector<std::function<void()>> now = std::move(model_.pendingNow_);
    model_.pendingDeliveries_.clear();
    model_.pendingNow_.clear();
    lock_.unlock();
    // Same-thread work runs before any hand-over made in the same transaction.
    for (auto& fn : now) {
        fn();
    }
    for (auto& deliver : deliveries) {
        deliver();
    }
}

void SimModel::postLocked(std::function<void()> fn) {
    pendingDeliveries_.push_back(
        [fn = std::move(fn)]() mutable { Runtime::current().mainLoop().post(std::move(fn)); });
}
void SimModel::deliverLocked(std::function<void()> handOver) {
    pendingDeliveries_.push_back(std::move(handOver));
}
void SimModel::afterLocked(std::function<void()> fn) {
    pendingNow_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- Construction

SimModel::SimModel(SimScenario s, std::filesystem::path storageFolder)
    : storage(std::move(storageFolder)),
      scenario(std::move(s)),
      version(scenario.version),
      processes(*this),
      displays(*this),
      items(*this),
      windows(*this),
      input(*this),
      ax(*this),
      notifications(*this),
      restriction(*this),
      devices(*this),
      hotKeys(*this),
      fileManager(*this),
      disk(*this),
      ownWindows(*this),
      ownMenus(*this),
      events(*this),
      quartz(*this) {}

SimModel::~SimModel() = default;

std::filesystem::path SimModel::hostPath(const std::string& path) const {
    const std::string prefix = home.string();
    // Example with a home of /Users/p: "/Users/p/Library/x" maps to storage/Library/x, while
    // "/Users/pq" fails the prefix-plus-slash test and is returned unchanged.
    if (path == prefix) {
        return storage;
    }
    if (path.starts_with(prefix + "/")) {
        return storage / path.substr(prefix.size() + 1);
    }
    return path;
}

std::string SimModel::expandedHome(const std::string& path) const {
    // Only a leading "~/" expands, so "~/Logs" becomes home plus "/Logs"; a bare "~" stays as it
    // is.
    return path.starts_with("~/") ? home.string() + path.substr(1) : path;
}

void SimModel::start() {
    Transaction tx(*this);
    ax.trusted = scenario.accessibilityTrusted;
    windows.screenCaptureAllowed = scenario.screenCaptureAllowed;
    input.postEventAllowed = scenario.postEventAllowed;
    hotKeys.keyboardLayout = scenario.keyboardLayout;
    preferredLanguages = scenario.systemSettings.languages.value_or(std::vector<std::string>{"en-US"});
    hotKeys.symbolicStatus = scenario.symbolicHotKeysStatus;
    hotKeys.symbolicHotKeys = scenario.symbolicHotKeys;

    displays.startLocked();
    // Displays must start first: the pointer begins at the first display's center, or at the
    // origin when there is none.
    input.pointer = displays.list.empty() ? Point{} : displays.list[0].bounds.center();

    notifications.startLocked();
    disk.startLocked();
    items.gatherPlacesLocked();
    processes.startSystemLocked();
    items.startLocked();
    processes.startOwnLocked();
    processes.startAppsLocked();
    processes.startFrontLocked();
    items.storeGatheredPlacesLocked();
    items.relayoutLocked();
    if (scenario.barMovesFor > Duration::zero()) {
        windows.barMovesUntil = notifications.clock().now() + scenario.barMovesFor;
    }
}

}  // namespace ombrix
