/*
 * Records each begun activity in the model under a fresh token, and drops it when it ends.
 */
#include "sim/sim_process_activities.h"

#include "sim/sim_model.h"

namespace ombrix {

ProcessActivityToken SimProcessActivities::beginActivity(uint64_t options, const std::string& reason) {
    SimModel::Transaction tx(*model_);
    // Tokens count up from nextActivity; ending an unknown token erases nothing.
    const uint64_t token = model_->restriction.nextActivity++;
    model_->restriction.activities[token] = SimActivityView{token, options, reason};
    return ProcessActivityToken{token};
}

void SimProcessActivities::endActivity(ProcessActivityToken token) {
    SimModel::Transaction tx(*model_);
    model_->restriction.activities.erase(token.id);
}

}  // namespace ombrix
