// SimWorld: child processes the program starts, and the Trash and copies a move to Applications uses.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::setChildLaunchFailure(std::optional<std::string> description) {
    SimModel::Transaction tx(*model_);
    model_->childProcesses.launchFailure = std::move(description);
}

std::vector<SimChildLaunch> SimWorld::childLaunches() const {
    SimModel::Transaction tx(*model_);
    return model_->childProcesses.launches;
}

void SimWorld::setTrashFails(bool fails) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.trashFails = fails;
}

std::vector<std::string> SimWorld::trashedItems() const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.trashed;
}

void SimWorld::setCopyTime(Duration time) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.copyTime = time;
}

}  // namespace ombrix
