/*
 * Answers the platform's display queries from the model's display list, each under its own
 * transaction. The count and the list fail only under their own fault. Lookups by id scan the list
 * and give an empty rect, false or 0 for an unknown id.
 */
#include "sim/sim_displays.h"

#include "sim/sim_model.h"

namespace ombrix {

std::optional<uint32_t> SimDisplays::activeDisplayCount() const {
    SimModel::Transaction tx(*model_);
    if (model_->displays.listFault == SimDisplayListFault::countFails) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(model_->displays.list.size());
}

// The list keeps window-server order and is cut at `maxDisplays`; 0 gives an empty list.
std::optional<std::vector<DisplayID>> SimDisplays::activeDisplays(uint32_t maxDisplays) const {
    SimModel::Transaction tx(*model_);
    if (model_->displays.listFault == SimDisplayListFault::listFails) {
        return std::nullopt;
    }
    std::vector<DisplayID> ids;
    for (const auto& d : model_->displays.list) {
        if (ids.size() == maxDisplays) {
            break;
        }
        ids.push_back(d.id);
    }
    return ids;
}

Rect SimDisplays::displayBounds(DisplayID display) const {
    SimModel::Transaction tx(*model_);
    for (const auto& d : model_->displays.list) {
        if (d.id == display) {
            return d.bounds;
        }
    }
    return Rect();
}

// The main display is the first in the list; 0 when there are none.
DisplayID SimDisplays::mainDisplayID() const {
    SimModel::Transaction tx(*model_);
    return model_->displays.list.empty() ? 0 : model_->displays.list.front().id;
}

bool SimDisplays::isInMirrorSet(DisplayID display) const {
    SimModel::Transaction tx(*model_);
    for (const auto& d : model_->displays.list) {
        if (d.id == display) {
            return d.mirrored;
        }
    }
    return false;
}

double SimDisplays::backingScale(DisplayID display) const {
    SimModel::Transaction tx(*model_);
    for (const auto& d : model_->displays.list) {
        if (d.id == display) {
            return d.scale;
        }
    }
    return 0;
}

}  // namespace ombrix
