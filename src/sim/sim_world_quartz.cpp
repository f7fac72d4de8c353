// SimWorld's calls for synthetic Quartz events: switches, records and the hook between posted steps.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::setEventCreationFails(bool fails) {
    SimModel::Transaction tx(*model_);
    model_->quartz.creationFails = fails;
}

void SimWorld::setPointerUnreadable(bool unreadable) {
    SimModel::Transaction tx(*model_);
    model_->quartz.pointerUnreadable = unreadable;
}

// The landing mode and its delay are set together under one transaction.
void SimWorld::setDirectMoveLanding(SimDirectMoveLanding landing, Duration delay) {
    SimModel::Transaction tx(*model_);
    model_->quartz.landing = landing;
    model_->quartz.landingDelay = delay;
}

// Returns a copy; clearQuartzRecords empties the model's list but not a vector already returned.
std::vector<SimQuartzRecord> SimWorld::quartzRecords() const {
    SimModel::Transaction tx(*model_);
    return model_->quartz.records;
}

void SimWorld::clearQuartzRecords() {
    SimModel::Transaction tx(*model_);
    model_->quartz.records.clear();
}

int SimWorld::cursorHideDepth() const {
    SimModel::Transaction tx(*model_);
    return model_->quartz.cursorHideDepth;
}

bool SimWorld::isMouseAssociated() const {
    SimModel::Transaction tx(*model_);
    return model_->quartz.associated;
}

// The hook replaces any earlier one, and an empty function is stored as given.
void SimWorld::setAfterPost(std::function<void(const SimQuartzRecord&)> hook) {
    SimModel::Transaction tx(*model_);
    model_->quartz.afterPost = std::move(hook);
}

// Writes the events model's flag, the same one that setsCursorInBackground reads.
void SimWorld::setCursorSettableInBackground(bool settable) {
    SimModel::Transaction tx(*model_);
    model_->events.setsCursorInBackground = settable;
}

}  // namespace ombrix
