/*
 * Builds fixed and live cells over one shared observable value. Only live cells accept updates.
 * Equality is by identity when either side is live, and otherwise by identity or by equal content.
 */
#include "panel/observed_panel_cell.h"

#include <utility>

namespace ombrix {

ObservedPanelCell::ObservedPanelCell() : ObservedPanelCell(PanelCell{}, false) {}

ObservedPanelCell::ObservedPanelCell(PanelCell cell) : ObservedPanelCell(std::move(cell), false) {}

ObservedPanelCell::ObservedPanelCell(PanelCell cell, bool live)
    : shared_(std::make_shared<Shared>(std::move(cell))), live_(live) {}

ObservedPanelCell ObservedPanelCell::live(PanelCell cell) {
    return ObservedPanelCell(std::move(cell), true);
}

bool ObservedPanelCell::update(PanelCell cell) const {
    return live_ && shared_->value.setIfChanged(std::move(cell));
}

bool ObservedPanelCell::operator==(const ObservedPanelCell& other) const {
    if (live_ || other.live_) {
        return shared_ == other.shared_;
    }
    // Fixed cells fall back to comparing content through peek, so comparing registers no read; the
    // identity check comes first and skips that comparison for copies.
    return shared_ == other.shared_ || shared_->value.peek() == other.shared_->value.peek();
}

}  // namespace ombrix
