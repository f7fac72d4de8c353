// SimWorld: the macOS 27 restriction framework's switches and records, and the exam app's policy store.
#include <fstream>

#include "runtime/unicode.h"
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace {

// Where the assessment agent keeps the policy of an exam in force, in the person's home.
constexpr const char* kPolicyStore = "Library/Containers/com.apple.assessmentagent/PolicyStore";

}  // namespace

void SimWorld::setRestrictionSwitches(SimRestrictionSwitches switches) {
    SimModel::Transaction tx(*model_);
    model_->restriction.switches = std::move(switches);
    // An app the agent never draws leaves the bar at once, and one it draws again comes back.
    model_->items.relayoutLocked();
}

SimRestrictionSwitches SimWorld::restrictionSwitches() const {
    SimModel::Transaction tx(*model_);
    return model_->restriction.switches;
}

std::vector<SimAssertionView> SimWorld::liveAssertions() const {
    SimModel::Transaction tx(*model_);
    return model_->restriction.liveAssertionsLocked();
}

void SimWorld::setLateDrawer(const std::string& bundleIdentifier, std::optional<Duration> linger) {
    SimModel::Transaction tx(*model_);
    const std::string bundle = unicode::lowercased(bundleIdentifier);
    if (linger) {
        model_->restriction.lateDrawers[bundle] = *linger;
    } else {
        model_->restriction.lateDrawers.erase(bundle);
        model_->restriction.drawnUntil.erase(bundle);
    }
}

std::vector<SimActivityView> SimWorld::openActivities() const {
    SimModel::Transaction tx(*model_);
    std::vector<SimActivityView> views;
    for (const auto& [token, activity] : model_->restriction.activities) {
        views.push_back(activity);
    }
    return views;
}

std::filesystem::path SimWorld::assessmentPolicyStorePath() const {
    return model_->home / kPolicyStore;
}

void SimWorld::setAssessmentPolicyStore(bool present) {
    // The exam app's agent writes the store when the exam locks the Mac and removes it at the end.
    const std::filesystem::path path = model_->hostPath(assessmentPolicyStorePath().string());
    std::error_code error;
    if (present) {
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream(path) << "{}";
    } else {
        std::filesystem::remove(path, error);
    }
}

}  // namespace ombrix
