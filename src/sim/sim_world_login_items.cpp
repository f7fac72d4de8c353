// SimWorld: the program as a login item, as the person and the system change it.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::setLoginItemStatus(int64_t status) {
    SimModel::Transaction tx(*model_);
    model_->loginItems.status = status;
}

int64_t SimWorld::loginItemStatus() const {
    SimModel::Transaction tx(*model_);
    return model_->loginItems.status;
}

void SimWorld::setLoginItemSwitches(SimLoginItemSwitches switches) {
    SimModel::Transaction tx(*model_);
    model_->loginItems.switches = std::move(switches);
}

SimLoginItemRecord SimWorld::loginItemRecord() const {
    SimModel::Transaction tx(*model_);
    return model_->loginItems.record;
}

}  // namespace ombrix
