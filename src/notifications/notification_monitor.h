// NotificationMonitor: what the rest of the program reads of the watch over hidden apps' notifications:
// the chevron's presentation, a counter of new notifications, each owner's current state, and whether
// the monitor runs and the panel is visible.
//
// Main thread. The poll loop that fills these values is not part of this object yet; until it is, the
// values keep what their writer last stored (`publish`, `noteNewNotification`, `setState`), and
// `requestRead` only counts that a read was asked for, so that the next poll skips its sleep.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/rgba_color.h"
#include "notifications/chevron_badge.h"
#include "notifications/dock_badge.h"
#include "notifications/owner_notification_state.h"
#include "runtime/clock.h"
#include "runtime/observation.h"

namespace ombrix {

class NotificationMonitor {
public:
    // What the chevron shows for notifications.
    struct ChevronPresentation {
        ChevronBadge badge;
        std::optional<RGBAColor> tint;
        // The count or app-icon picture takes the symbol's place and the chevron keeps a fixed length.
        bool replacesChevron = false;
        // The hidden apps with notifications.
        std::vector<std::string> names;

        bool operator==(const ChevronPresentation&) const = default;
    };

    NotificationMonitor();
    NotificationMonitor(const NotificationMonitor&) = delete;
    NotificationMonitor& operator=(const NotificationMonitor&) = delete;

    // Observed.
    const ChevronPresentation& presentation() const { return presentation_.get(); }
    // Observed; changes when a new notification of a hidden app is seen.
    int64_t newNotifications() const { return newNotifications_.get(); }
    // Observed through `states`.
    std::optional<OwnerNotificationState> state(const std::string& ownerID) const;
    const std::map<std::string, OwnerNotificationState>& states() const { return states_.get(); }

    bool isStarted() const { return isStarted_; }
    bool isPanelVisible() const { return isPanelVisible_; }
    void setPanelVisible(bool visible) { isPanelVisible_ = visible; }

    // Wakes the poll loop at once (or makes its next sleep be skipped).
    void requestRead() { ++readRequests_; }
    int readRequests() const { return readRequests_; }

    // ---- the writer's side
    // Stores a presentation; written only when it differs, so observers see real changes only.
    void publish(ChevronPresentation presentation);
    void noteNewNotification() { newNotifications_.set(newNotifications_.peek() + 1); }
    void setState(const std::string& ownerID, std::optional<OwnerNotificationState> state);
    void setStarted(bool started) { isStarted_ = started; }

private:
    Observable<ChevronPresentation> presentation_;
    Observable<int64_t> newNotifications_{0};
    Observable<std::map<std::string, OwnerNotificationState>> states_;
    bool isStarted_ = false;
    bool isPanelVisible_ = false;
    int readRequests_ = 0;
};

}  // namespace ombrix
