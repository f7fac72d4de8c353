/*
 * Implements the hand-off record. `request` stores one pending request stamped with the clock and
 * raises the observed serial. `takeRequest` empties that slot and drops a stale request.
 * `showMissing` and `dismissMissing` manage the caption's observed app name, its timer task and
 * its click monitor. The timer and the monitor capture only a weak pointer to `link_`, so once the
 * record is gone their `dismissThrough` finds nothing to dismiss.
 */
#include "personalise/app_editor_handoff.h"

#include <utility>

#include "runtime/log.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"

namespace ombrix {

// Only the timer is cancelled here; the monitor's closure holds the link weakly and does nothing
// once `link_` has ended with the record.
AppEditorHandoff::~AppEditorHandoff() {
    if (missingDismissal_) {
        missingDismissal_->cancel();
    }
}

void AppEditorHandoff::request(const std::string& ownerID, const std::string& appName,
                               SettingsHandoff::Focus focus) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The stamp is what `takeRequest` measures the 2 s lifetime from; assigning replaces any
    // request not yet taken.
    pending_ = SettingsHandoff::Request{ownerID, appName, focus, Runtime::current().clock().now()};
    // Rises on every call, even for an identical request, so the task keyed by the serial starts
    // again.
    serial_.set(serial_.peek() + 1);
}

std::optional<SettingsHandoff::Request> AppEditorHandoff::takeRequest() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The slot is emptied before the age check, so a stale request is gone too and a second take
    // finds nothing.
    std::optional<SettingsHandoff::Request> taken = std::exchange(pending_, std::nullopt);
    if (!taken) {
        return std::nullopt;
    }
    const Duration age = Runtime::current().clock().now() - taken->requestedAt;
    // Example: a request taken 2.5 s after it was filed is logged as 2500 ms and dropped; one
    // exactly 2 s old is still returned.
    if (age > kRequestLifetime) {
        Logger(std::string(kLogSubsystem), "settings")
            .info("handoff: a request {} ms old was dropped",
                  std::chrono::duration_cast<std::chrono::milliseconds>(age).count());
        return std::nullopt;
    }
    return taken;
}

std::string AppEditorHandoff::missingText(const std::string& appName) {
    return localized("names.handoff.missing", {appName});
}

void AppEditorHandoff::showMissing(const std::string& appName, EventMonitors& monitors,
                                   Announcements* announcements) {
    OMBRIX_ASSERT_MAIN_THREAD();
    const std::string text = missingText(appName);
    // Showing again for the same app leaves observers undisturbed and only restarts the timer.
    missingAppName_.setIfChanged(appName);
    postAccessibilityAnnouncement(announcements, text);
    // Cancelling the old timer first makes each show run the full 4 s, instead of hiding at the
    // earlier deadline.
    if (missingDismissal_) {
        missingDismissal_->cancel();
    }
    missingDismissal_ = spawn(dismissLater(link_));
    // At most one monitor: a later show reuses the one already installed.
    if (!clickMonitor_) {
        const std::weak_ptr<Link> link = link_;
        // The click still goes where it went: the caption only gets out of the way.
        clickMonitor_ = monitors.addLocalMonitor(kMouseDownEvents, [link](const Event& event) {
            dismissThrough(link);
            // Returning the event itself passes the click on unchanged.
            return std::optional<Event>(event);
        });
    }
}

void AppEditorHandoff::dismissMissing() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The members are emptied before cancelling, so a second call, or a call from the timer's own
    // task, finds nothing left to cancel.
    if (std::optional<TaskHandle> dismissal = std::exchange(missingDismissal_, std::nullopt)) {
        dismissal->cancel();
    }
    if (std::optional<Subscription> monitor = std::exchange(clickMonitor_, std::nullopt)) {
        monitor->cancel();
    }
    missingAppName_.setIfChanged(std::nullopt);
}

Task<void> AppEditorHandoff::dismissLater(std::weak_ptr<Link> link) {
    // Dismisses only when the sleep returns true.
    if (co_await sleepFor(kMissingCaptionTime)) {
        dismissThrough(link);
    }
}

void AppEditorHandoff::dismissThrough(const std::weak_ptr<Link>& link) {
    // The lock fails once the record has ended, so a late timer or click does nothing.
    if (const std::shared_ptr<Link> held = link.lock()) {
        held->handoff->dismissMissing();
    }
}

}  // namespace ombrix
