// SimWorld's switches for how the menus of other apps' status items open.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

bool SimWorld::setMenuBehaviour(SimItemID item, SimMenuBehaviour behaviour) {
    SimModel::Transaction tx(*model_);
    if (!model_->items.itemLocked(item)) {
        return false;
    }
    model_->input.menuBehaviours[item] = std::move(behaviour);
    return true;
}

}  // namespace ombrix
