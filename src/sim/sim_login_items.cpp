/*
 * Answers the program's login-item calls from the model's login-items part, each under one
 * transaction. Every call first adds to its count in the record. Register and unregister then
 * either return the switch's error description, leaving the status as it was, or move the status
 * and return nothing.
 */
#include "sim/sim_login_items.h"

#include "sim/sim_model.h"

namespace ombrix {

int64_t SimLoginItems::mainAppStatus() const {
    SimModel::Transaction tx(*model_);
    ++model_->loginItems.record.statusReads;
    return model_->loginItems.status;
}

std::optional<std::string> SimLoginItems::registerMainApp() {
    SimModel::Transaction tx(*model_);
    SimLoginItemsModel& items = model_->loginItems;
    ++items.record.registers;
    // Counted before the switch is checked, so refused calls still show in the record.
    if (items.switches.registerError) {
        return items.switches.registerError;
    }
    // A registration the person has not allowed yet waits at requires approval.
    items.status = items.switches.registrationNeedsApproval ? LoginItemStatus::requiresApproval
                                                            : LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<std::string> SimLoginItems::unregisterMainApp() {
    SimModel::Transaction tx(*model_);
    SimLoginItemsModel& items = model_->loginItems;
    ++items.record.unregisters;
    if (items.switches.unregisterError) {
        return items.switches.unregisterError;
    }
    items.status = LoginItemStatus::notRegistered;
    return std::nullopt;
}

void SimLoginItems::openLoginItemsSettings() {
    SimModel::Transaction tx(*model_);
    ++model_->loginItems.record.settingsOpenings;
}

}  // namespace ombrix
