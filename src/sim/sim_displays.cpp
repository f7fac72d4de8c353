#include "sim/sim_displays.h"

#include "sim/sim_model.h"

namespace ombrix {

std::optional<std::vector<DisplayID>> SimDisplays::activeDisplayList() const {
    SimModel::Transaction tx(*model_);
    std::vector<DisplayID> ids;
    for (const auto& d : model_->displays.list) {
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
