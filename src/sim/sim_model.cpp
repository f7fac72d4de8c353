#include "sim/sim_model.h"

#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix {

// ---------------------------------------------------------------- Transaction

SimModel::Transaction::Transaction(const SimModel& model)
    : model_(const_cast<SimModel&>(model)), lock_(model_.mutex) {}

SimModel::Transaction::~Transaction() {
    std::vector<std::function<void()>> posts = std::move(model_.pendingPosts_);
    std::vector<std::function<void()>> now = std::move(model_.pendingNow_);
    model_.pendingPosts_.clear();
    model_.pendingNow_.clear();
    lock_.unlock();
    for (auto& fn : now) {
        fn();
    }
    if (!posts.empty()) {
        MainLoop& loop = Runtime::current().mainLoop();
        for (auto& fn : posts) {
            loop.post(std::move(fn));
        }
    }
}

void SimModel::postLocked(std::function<void()> fn) {
    pendingPosts_.push_back(std::move(fn));
}
void SimModel::afterLocked(std::function<void()> fn) {
    pendingNow_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- Construction

SimModel::SimModel(SimScenario s, std::filesystem::path homeFolder)
    : home(std::move(homeFolder)),
      scenario(std::move(s)),
      version(scenario.version),
      processes(*this),
      displays(*this),
      items(*this),
      windows(*this),
      input(*this),
      ax(*this),
      notifications(*this) {}

SimModel::~SimModel() = default;

void SimModel::start() {
    Transaction tx(*this);
    ax.trusted = scenario.accessibilityTrusted;
    windows.screenCaptureAllowed = scenario.screenCaptureAllowed;
    input.postEventAllowed = scenario.postEventAllowed;

    displays.startLocked();
    input.pointer = displays.list.empty() ? Point{} : displays.list[0].bounds.center();

    notifications.startLocked();
    processes.startSystemLocked();
    items.startLocked();
    processes.startOwnLocked();
    processes.startAppsLocked();
    processes.startFrontLocked();
    items.relayoutLocked();
}

}  // namespace ombrix
