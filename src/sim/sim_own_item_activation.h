// Activating one of the program's own status items, as AppKit does on a left mouse-down the local
// monitors passed on, or on `performClick`: an attached menu opens and is tracked; else, on 27 with an
// expanded-interface delegate, a session begins; else the button's action runs. And the end of a
// session that macOS decides on its own.
//
// Main thread, outside the world's lock: the program's delegate and action may call anything.
#pragma once

#include <memory>
#include <optional>

#include "platform/event.h"
#include "platform/status_bar.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimExpandedInterfaceSession final : public ExpandedInterfaceSession {
public:
    SimExpandedInterfaceSession(std::weak_ptr<SimModel> model, SimItemID item)
        : model_(std::move(model)), item_(item) {}
    // The session ends: the item no longer has it. macOS does not call the delegate for a cancel.
    void cancel() override;
    bool isCancelled() const { return cancelled_; }

private:
    std::weak_ptr<SimModel> model_;
    SimItemID item_;
    bool cancelled_ = false;
};

namespace SimOwnItemActivation {

// `event` is the application's current event while the action or delegate runs.
void activate(const std::shared_ptr<SimModel>& model, SimItemID item, std::optional<Event> event);
// macOS ends the item's session (the person clicked elsewhere, the Space changed): the session is
// dropped and the delegate told. False when the item has no session.
bool endSession(const std::shared_ptr<SimModel>& model, SimItemID item);

}  // namespace SimOwnItemActivation

}  // namespace ombrix
