// The switches of the program's own status items: no button, missing assets, a session macOS ends.
#include "sim/sim_model.h"
#include "sim/sim_own_item_activation.h"
#include "sim/sim_world.h"

namespace ombrix {

// Only stores the flag. Items already made are not touched by this call.
void SimWorld::setOwnStatusItemsWithoutButton(bool without) {
    SimModel::Transaction tx(*model_);
    model_->items.ownItemsWithoutButton = without;
}

// Names are kept in a set, so one call with false undoes any number of calls with true.
void SimWorld::setAssetMissing(const std::string& name, bool missing) {
    SimModel::Transaction tx(*model_);
    if (missing) {
        model_->items.missingAssets.insert(name);
    } else {
        model_->items.missingAssets.erase(name);
    }
}

// Scans every item and keeps the last own one whose autosave name matches, so with duplicates the
// later one in the map's order wins. The transaction ends before endSession runs, and endSession
// gets the model pointer itself. Returns false when no item matches or when endSession returns
// false.
bool SimWorld::endExpandedInterfaceSession(const std::string& autosaveName) {
    std::optional<SimItemID> id;
    {
        SimModel::Transaction tx(*model_);
        for (const auto& [itemID, item] : model_->items.all) {
            if (item.isOwn && item.autosaveName == autosaveName) {
                id = itemID;
            }
        }
    }
    return id && SimOwnItemActivation::endSession(model_, *id);
}

}  // namespace ombrix
