// AppEditorHandoff: the one request that crosses from the panel to Settings' Menu Bar Items tab, where
// the name and icon editor of an app lives. The panel files it, through `AppEditorRequests`, just before
// it shows that tab; the tab's runner takes it once, when it runs. When the runner cannot find the app's
// row, the tab shows a short caption at its top ("%@ is no longer in this list.") that this record keeps,
// with its timer and the click monitor that hides it.
//
// Main thread. One per program: the application makes it without services and hands it to the panel and
// the tab, so whoever shows the caption hands in the event monitors and the announcer. A newer request
// replaces an older one; a request older than 2 s when taken is dropped (and logged, so a "Change Icon…"
// that opened nothing can be traced). `serial` rises with every request, so the runner can be keyed by
// it. The caption hides 4 s after it was last shown, or at the first left or right click anywhere in the
// program (the click still goes where it went); one click monitor at most, removed as the caption hides.
// The timer and the monitor hold the record weakly and end with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "panel/app_editor_requests.h"
#include "platform/announcements.h"
#include "platform/event_monitors.h"
#include "runtime/clock.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

namespace SettingsHandoff {

struct Request {
    std::string ownerID;
    // The app's own name, for the caption when its row cannot be found.
    std::string appName;
    Focus focus = Focus::icon;
    // On the continuous clock, which keeps counting while the Mac sleeps.
    Instant requestedAt;
    bool operator==(const Request&) const = default;
};

}  // namespace SettingsHandoff

class AppEditorHandoff final : public AppEditorRequests {
public:
    // A request waits this long for the tab to take it.
    static constexpr Duration kRequestLifetime = seconds(2);
    // The missing-row caption shows this long after it was last shown.
    static constexpr Duration kMissingCaptionTime = seconds(4);

    AppEditorHandoff() = default;
    ~AppEditorHandoff() override;
    AppEditorHandoff(const AppEditorHandoff&) = delete;
    AppEditorHandoff& operator=(const AppEditorHandoff&) = delete;

    int64_t serial() const { return serial_.get(); }
    const std::optional<SettingsHandoff::Request>& pending() const { return pending_; }
    // The app whose row was not found, while its caption shows.
    const std::optional<std::string>& missingAppName() const { return missingAppName_.get(); }
    bool hasClickMonitor() const { return clickMonitor_.has_value(); }

    // Replaces the pending request and raises `serial`.
    void request(const std::string& ownerID, const std::string& appName,
                 SettingsHandoff::Focus focus) override;
    // The pending request when at most 2 s old; the slot is empty afterwards either way.
    std::optional<SettingsHandoff::Request> takeRequest();

    // Shows the caption for `appName` and speaks it; the 4 s start again. `announcements` may be none.
    void showMissing(const std::string& appName, EventMonitors& monitors, Announcements* announcements);
    // Hides the caption, stops its timer and removes its monitor; observers hear of it only when a
    // caption was showing.
    void dismissMissing();
    static std::string missingText(const std::string& appName);

private:
    // What the timer and the monitor hold instead of the record: it ends with the record.
    struct Link {
        AppEditorHandoff* handoff = nullptr;
    };

    static Task<void> dismissLater(std::weak_ptr<Link> link);
    static void dismissThrough(const std::weak_ptr<Link>& link);

    Observable<int64_t> serial_{0};
    Observable<std::optional<std::string>> missingAppName_;
    std::optional<SettingsHandoff::Request> pending_;
    std::optional<TaskHandle> missingDismissal_;
    std::optional<Subscription> clickMonitor_;
    std::shared_ptr<Link> link_ = std::make_shared<Link>(Link{this});
};

}  // namespace ombrix
