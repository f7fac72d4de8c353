// SimWorld's switch for a bar that keeps moving for a while: every status window drifts in the window
// list and the menu bar agent's reads until the motion's end, then holds where it was.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::moveBarFor(Duration duration) {
    SimModel::Transaction tx(*model_);
    if (duration <= Duration::zero()) {
        model_->windows.barMovesUntil.reset();
        return;
    }
    model_->windows.barMovesUntil = model_->notifications.clock().now() + duration;
}

std::optional<Instant> SimWorld::barMovesUntil() const {
    SimModel::Transaction tx(*model_);
    const std::optional<Instant>& until = model_->windows.barMovesUntil;
    if (until && model_->notifications.clock().now() >= *until) {
        return std::nullopt;
    }
    return until;
}

}  // namespace ombrix
