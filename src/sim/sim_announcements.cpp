#include "sim/sim_announcements.h"

#include "sim/sim_model.h"

namespace ombrix {

void SimAnnouncements::announce(const std::string& text, AnnouncementPriority priority) {
    SimModel::Transaction transaction(*model_);
    // macOS hands the announcement to VoiceOver; the world keeps it for whoever checks what was said.
    model_->feedback.announcements.push_back(
        SimAnnouncementRecord{text, priority, model_->notifications.clock().now()});
}

}  // namespace ombrix
