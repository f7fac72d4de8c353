#include "notifications/notification_monitor.h"

namespace ombrix {

NotificationMonitor::NotificationMonitor() = default;

std::optional<OwnerNotificationState> NotificationMonitor::state(const std::string& ownerID) const {
    const auto& all = states_.get();
    auto it = all.find(ownerID);
    return it == all.end() ? std::nullopt : std::optional<OwnerNotificationState>(it->second);
}

void NotificationMonitor::publish(ChevronPresentation presentation) {
    presentation_.setIfChanged(std::move(presentation));
}

void NotificationMonitor::setState(const std::string& ownerID, std::optional<OwnerNotificationState> state) {
    states_.modify([&](std::map<std::string, OwnerNotificationState>& all) {
        if (state) {
            all[ownerID] = *state;
        } else {
            all.erase(ownerID);
        }
    });
}

}  // namespace ombrix
