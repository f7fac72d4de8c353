// NotificationRevealer from macOS 27: the watch after a reveal, its judgement, and the hold of a shown
// icon until its end. The hold step at the end is shared with the proxy's watch below 27.
#include <algorithm>

#include "notifications/notification_revealer.h"
#include "opening/menu_placement.h"
#include "opening/opener_geometry.h"
#include "platform/windows.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The clock that every deadline in watchReveal and holdReveal is compared against; holdStep works
// on the separate uptime seconds instead.
Instant watchClockNow() {
    return Runtime::current().clock().now();
}

// An unset function counts as false, so a service that was not provided never disturbs a reveal or
// holds a showing.
bool watchFactHolds(const std::function<bool()>& fact) {
    return fact && fact();
}

// The widest frame, the first of equally wide ones.
std::optional<Rect> widestFrame(const std::vector<Rect>& frames) {
    // Stays empty for an empty list. The strict > keeps the earlier of two equal frames: widths
    // 10, 20, 20 give the first 20.
    std::optional<Rect> widest;
    for (const Rect& frame : frames) {
        if (!widest || frame.width() > widest->width()) {
            widest = frame;
        }
    }
    return widest;
}

// Around a shown icon the pointer counts as near: this far left and right of it, and below it (points).
constexpr double kIconNearSide = 40;
constexpr double kIconNearBelow = 120;

}  // namespace

// Polls the bar every kRevealPoll until the chevron is pushed, the icon is missed kMissingReads
// times, kGoodReads settled reads show it, or the deadline passes, and then judges the showing.
// Without leasedAt there is no moment to base the last deadline on, so the showing stays unjudged.
Task<RevealOutcome> NotificationRevealer::watchReveal(std::shared_ptr<Showing> showing) {
    if (!showing->leasedAt) {
        co_return RevealOutcome::unjudged;
    }
    const std::shared_ptr<RevealerBarReads> reads = services_.reads;
    // Set once, on the first poll where the lease is in force; it moves the deadline and starts
    // the grace before an unseen icon is missed.
    std::optional<Instant> appliedAt;
    // Counts complete reads in a row without the icon. Any read with frames resets it, and
    // incomplete reads leave it unchanged.
    int missing = 0;
    // Counts settled complete reads that show the icon. Unlike missing, it is never reset.
    int goodReads = 0;
    std::optional<BarRead> firstGood;
    while (true) {
        // Checked again after every await, because the showing can finish while this coroutine is
        // suspended.
        if (co_await isCancelled() || showing->isFinished) {
            break;
        }
        // Whatever else moves the bar meanwhile makes a failure not the app's fault.
        if (watchFactHolds(services_.isPanelOpen) || watchFactHolds(services_.isOpenerBusy) ||
            watchFactHolds(services_.isRefreshing) || isCapturing()) {
            // Sticky: nothing here clears it, so one disturbed poll marks the whole showing.
            showing->disturbed = true;
        }
        if (!appliedAt && leaseIsInForce(*showing)) {
            appliedAt = watchClockNow();
        }
        // With no reads service every read is none, so only the deadline ends the loop, and the
        // result is unjudged because firstGood stays empty.
        const std::optional<BarRead> read =
            reads ? co_await reads->readDrawn(showing->display, true) : std::nullopt;
        if (co_await isCancelled() || showing->isFinished) {
            break;
        }
        if (read) {
            const std::vector<Rect> frames = read->frames(showing->pids);
            const Instant at = watchClockNow();
            if (!frames.empty()) {
                if (!showing->drawnAt) {
                    // Called only while drawnAt is still unset, that is, on the first read that
                    // shows the icon.
                    markDrawn(showing);
                }
                // Refreshed on each read with frames, so the menu search and the pointer zone
                // follow the icon as it moves.
                showing->iconFrame = widestFrame(frames);
                missing = 0;
            } else if (read->isComplete &&
                       (showing->drawnAt || (appliedAt && at >= *appliedAt + kMissingAfterApplied))) {
                // An icon never seen yet gets a while after the lease took effect before it is missed.
                ++missing;
            }
            // Incomplete reads and showings without a watch reach no break below: only the
            // deadline can end those.
            if (read->isComplete && showing->watch) {
                // For a draw at t, reads count as settled from t + kSettleAfterDraw on; before
                // that no names are passed and no good read is counted.
                const bool settled = showing->drawnAt && at >= *showing->drawnAt + kSettleAfterDraw;
                std::optional<std::set<std::string>> names;
                if (settled && read->namesItems) {
                    names = read->visibleKeys(showing->excluded);
                }
                showing->watch->observe(names, read->hasOverflowButton,
                                        read->pids().contains(services_.ownPID));
                if (showing->watch->chevronDrawnBefore &&
                    showing->watch->chevronMissing >= RevealWatch::kChevronPushedAfter) {
                    break;
                }
                if (settled && !frames.empty()) {
                    ++goodReads;
                    if (!firstGood) {
                        firstGood = read;
                    }
                    if (goodReads >= kGoodReads) {
                        break;
                    }
                }
                // Because this check sits inside the complete-read branch, missing can only reach
                // its limit here.
                if (missing >= kMissingReads) {
                    break;
                }
            }
        }
        // The deadline follows the stage reached: once drawn it runs from the draw, else from the
        // lease taking effect, else from the lease itself.
        const Instant limit = showing->drawnAt ? *showing->drawnAt + kJudgeAfterDraw
                              : appliedAt      ? *appliedAt + kJudgeAfterApplied
                                               : *showing->leasedAt + kJudgeAfterLease;
        if (watchClockNow() >= limit) {
            break;
        }
        (void)co_await sleepFor(kRevealPoll);
    }
    // The checks below set precedence: a pushed chevron wins over a missing icon, and both win
    // over the watch's verdict.
    if (co_await isCancelled() || showing->isFinished || !showing->watch) {
        co_return RevealOutcome::unjudged;
    }
    const RevealWatch& watch = *showing->watch;
    if (watch.chevronDrawnBefore && watch.chevronMissing >= RevealWatch::kChevronPushedAfter) {
        co_return RevealOutcome::chevronPushed;
    }
    if (missing >= kMissingReads) {
        co_return RevealOutcome::notDrawn;
    }
    if (!firstGood || !reads) {
        co_return RevealOutcome::unjudged;
    }
    // The bar is sampled at the icon's centre when a frame is known, else at the showing's bar
    // point.
    const Point point = showing->iconFrame ? showing->iconFrame->center() : showing->barPoint;
    const bool barDrawn = co_await reads->barIsDrawn(point);
    // A new check after the await, since the watch may be gone by now.
    if (co_await isCancelled() || showing->isFinished || !showing->watch) {
        co_return RevealOutcome::unjudged;
    }
    // The frames come from the first good read, not the latest, so later movement does not change
    // the verdict.
    co_return showing->watch->verdict(firstGood->frames(showing->pids), showing->notches, barDrawn);
}

// Starts a capture of the shown app's icon only when every gate passes. The app-icon preference
// returns first and, unlike the later gate, does not mark the owner as tried.
void NotificationRevealer::pictureShownApp(const std::shared_ptr<Showing>& showing) {
    const std::shared_ptr<CaptureCoordinator>& captures = services_.captures;
    if (services_.preferences && services_.preferences->panelIconSource() == PanelIconSource::appIcon) {
        return;
    }
    // An unset permission check counts as not granted, whereas an unset usesCapturedPicture below
    // lets the capture go ahead.
    if (!captures || !captures->isStarted() || !services_.isScreenCaptureGranted ||
        !services_.isScreenCaptureGranted() ||
        captures->source().kind != CaptureSource::Kind::menubarWindow || showing->items.empty()) {
        return;
    }
    if (services_.usesCapturedPicture && !services_.usesCapturedPicture(showing->ownerID)) {
        // The panel draws something else for this app: a picture would change nothing it shows.
        if (services_.markTried) {
            services_.markTried(showing->ownerID);
        }
        return;
    }
    // The items go in by value, so later changes to showing->items do not reach this capture.
    spawn(pictureShown(captures, showing, showing->items));
}

// A weak_ptr keeps the capture from holding the showing alive; the predicate is true only while
// the showing exists and has not finished.
Task<void> NotificationRevealer::pictureShown(std::shared_ptr<CaptureCoordinator> captures,
                                              std::weak_ptr<Showing> showing,
                                              std::vector<MenuBarItem> items) {
    co_await captures->captureForNotification(std::move(items), [showing] {
        const std::shared_ptr<Showing> held = showing.lock();
        return held && !held->isFinished;
    });
}

// Turns an outcome into counters and a log line, then ends the showing. Only the shown case holds
// the icon first, and it ends with whatever reason the hold returned.
Task<void> NotificationRevealer::judge(std::shared_ptr<Showing> showing, RevealOutcome outcome) {
    const std::string text = ombrix::text(outcome);
    switch (outcome) {
        case RevealOutcome::shown: {
            // A success clears the owner's failure record, keyed by the lowercased identifier.
            failures_.erase(unicode::lowercased(showing->ownerID));
            ++counts_.shown;
            showing->phase = Phase::shown;
            log_.info("{}: shown", showing->label);
            pictureShownApp(showing);
            const std::string reason = co_await holdReveal(showing);
            // A showing cancelled or finished during the hold is not ended from here.
            if (co_await isCancelled() || showing->isFinished) {
                co_return;
            }
            co_await end(std::move(showing), reason);
            co_return;
        }
        case RevealOutcome::notDrawn:
        case RevealOutcome::behindNotch:
        case RevealOutcome::squashed:
        case RevealOutcome::chevronPushed:
        case RevealOutcome::iconPushed:
            if (!showing->disturbed) {
                // Only a failure on an undisturbed bar counts against the app.
                countFailure(showing->ownerID);
                ++counts_.notShown[text];
                log_.info("{}: not shown, {}", showing->label, text);
                co_await end(std::move(showing), "not shown");
                co_return;
            }
            // A failure on a disturbed bar lands here: counted as ended early under its own
            // outcome text, and never as a failure of the app.
            [[fallthrough]];
        case RevealOutcome::barHidden:
            ++counts_.endedEarly[text];
            log_.info("{}: ended early", showing->label);
            co_await end(std::move(showing), "not shown");
            co_return;
        case RevealOutcome::unjudged:
            ++counts_.unjudged;
            log_.info("{}: not judged", showing->label);
            co_await end(std::move(showing), ombrix::text(RevealOutcome::unjudged));
            co_return;
    }
}

// Keeps the shown icon until a reason to end appears and returns that reason for judge to pass to
// end. Nothing is held for a showing that was never drawn.
Task<std::string> NotificationRevealer::holdReveal(std::shared_ptr<Showing> showing) {
    if (!showing->drawnAt) {
        co_return kNeverDrawn;
    }
    // With seconds 5, the hold ends at the latest 5 + kLongestBeyondSeconds seconds after the
    // draw, whatever the schedule says.
    const Instant longest = *showing->drawnAt + seconds(showing->seconds + kLongestBeyondSeconds);
    const std::shared_ptr<RevealerBarReads> reads = services_.reads;
    // Counts complete reads in a row without the app's own process, but only after the chevron was
    // once seen; withoutIcon does the same for the owner's frames.
    int withoutChevron = 0;
    int withoutIcon = 0;
    // Carried across polls so that holdStep can ask for two end verdicts in a row.
    bool endPending = false;
    while (true) {
        if (co_await isCancelled() || showing->isFinished) {
            co_return kCancelled;
        }
        const std::shared_ptr<RevealLease> lease = showing->lease;
        if (!lease || !lease->isActive() || lease->isExpired()) {
            co_return kLeaseRanOut;
        }
        if (watchClockNow() >= longest) {
            co_return kLongest;
        }
        // Counted under its own reason but returned as the generic kEndedEarly.
        if (std::optional<std::string> reason = reasonToEnd(*showing)) {
            ++counts_.endedEarly[*reason];
            co_return kEndedEarly;
        }
        const std::optional<BarRead> read =
            reads ? co_await reads->readDrawn(showing->display, false) : std::nullopt;
        // A read that fails or is incomplete says nothing: a bar that cannot be read never ends a showing.
        if (read && read->isComplete) {
            if (showing->watch && showing->watch->chevronDrawnBefore) {
                // A read that contains the app's own process resets the count.
                withoutChevron = read->pids().contains(services_.ownPID) ? 0 : withoutChevron + 1;
            } else {
                withoutChevron = 0;
            }
            const std::vector<Rect> frames = read->frames(showing->pids);
            if (!frames.empty()) {
                showing->iconFrame = widestFrame(frames);
                withoutIcon = 0;
            } else {
                ++withoutIcon;
            }
        }
        if (co_await isCancelled() || showing->isFinished) {
            co_return kCancelled;
        }
        if (withoutChevron >= kReadsWithoutChevron) {
            ++counts_.endedEarly[ombrix::text(RevealOutcome::chevronPushed)];
            co_return kEndedEarly;
        }
        if (withoutIcon >= kReadsWithoutIcon) {
            ++counts_.endedEarly[kIconWent];
            co_return kEndedEarly;
        }
        // Runs before holdStep so that the hold inputs see the latest menu state.
        co_await watchMenu(showing);
        if (co_await isCancelled() || showing->isFinished || !showing->schedule) {
            co_return kCancelled;
        }
        const double uptime = uptimeNow();
        // The lambda defers holdInputs, so the pointer, menus and buttons are read only once the
        // end time has come.
        if (std::optional<std::string> reason =
                holdStep(*showing, uptime, endPending, [&] { return holdInputs(*showing, uptime); })) {
            co_return *reason;
        }
        // The lease is topped up on every round; if it cannot be extended, the showing ends.
        if (!lease->ensureRemaining(kLeaseMargin, watchClockNow() + kLeaseDuration)) {
            co_return kLeaseRanOut;
        }
        (void)co_await sleepFor(kPoll);
    }
}

// One hold decision: it records any stop request from the policy as a wind-down, and past the end
// time asks EndHold whether something still holds the showing. It returns a reason to end, or none
// to keep going, and updates endPending and the showing's phase.
std::optional<std::string> NotificationRevealer::holdStep(Showing& showing, double now, bool& endPending,
                                                          const std::function<HoldInputs()>& inputs) {
    // Once the policy is gone, no new wind-down is requested, but one already recorded stays.
    if (const std::shared_ptr<NotificationRevealPolicy> policy = policy_.lock()) {
        const ReactionContext::StopReason stop = policy->reasonToStop(showing.ownerID);
        if (stop.reason) {
            if (!showing.windDown) {
                showing.windDown = RevealWindDown{*stop.reason, stop.isUrgent};
                // Only the first request sets windDownAt, so later requests never push the end
                // back.
                showing.windDownAt = now;
                log_.info("{}: ends at its next chance", showing.label);
            } else {
                // An urgent reason takes over; the end stays at the first request's moment.
                showing.windDown = RevealWindDown::merged(showing.windDown, {*stop.reason, stop.isUrgent});
            }
        }
    }
    const double until = showing.schedule ? showing.schedule->until : now;
    // The earlier of the wind-down moment and the schedule's end: with until 100 and windDownAt
    // 80, the end is 80, so at now 85 the hold check runs with 5 s overdue.
    const double endTime = showing.windDownAt ? std::min(*showing.windDownAt, until) : until;
    if (now < endTime) {
        // A lengthened schedule brings a held showing back.
        if (showing.phase == Phase::holding) {
            showing.phase = Phase::shown;
        }
        endPending = false;
        return std::nullopt;
    }
    const std::optional<EndHold::Kind> hold = EndHold::holding(inputs(), now - endTime, RevealLimits{});
    if (!hold) {
        // One verdict to end may catch the person between two moves; the second in a row ends it.
        if (!endPending) {
            endPending = true;
            return std::nullopt;
        }
        // A wind-down end is counted under the stop reason that caused it.
        if (showing.windDown) {
            ++counts_.endedEarly[showing.windDown->reason];
            return std::string(kEndedEarly);
        }
        return std::string(kTimeIsOver);
    }
    showing.phase = Phase::holding;
    // Pointer holds leave lastOtherHold alone, so sinceOtherHold measures time since the last
    // non-pointer hold.
    if (*hold != EndHold::pointer) {
        showing.lastOtherHold = now;
    }
    // Each kind of hold is counted and logged once per showing, however many rounds it lasts.
    if (showing.holds.insert(*hold).second) {
        ++counts_.held[EndHold::text(*hold)];
        log_.info("{}: held, {}", showing.label, EndHold::text(*hold));
    }
    endPending = false;
    return std::nullopt;
}

// With a known menu it checks whether that menu has closed; otherwise it asks, once per process,
// whether a menu opened at the icon. Every query passes a zero duration.
Task<void> NotificationRevealer::watchMenu(std::shared_ptr<Showing> showing) {
    const std::shared_ptr<MenuSessionMonitor> sessions = services_.sessions;
    if (!sessions) {
        co_return;
    }
    if (showing->menu) {
        const bool closed = co_await sessions->waitForClose(*showing->menu, Duration{0});
        if (closed && !showing->isFinished) {
            showing->menu.reset();
            showing->menuIsIndirect = false;
            // The next menu is found against the windows on screen now.
            showing->windowBaseline = co_await sessions->onScreenWindowIDs();
        }
        co_return;
    }
    // A search needs a drawn icon with a frame to place a menu against.
    if (!showing->drawnAt || !showing->iconFrame) {
        co_return;
    }
    const std::vector<MenuPlacement::Display> displays =
        services_.geometry ? OpenerGeometry::currentDisplays(*services_.geometry)
                           : std::vector<MenuPlacement::Display>{};
    // Items that share a process are asked about once, on the first of them.
    std::set<pid_t> asked;
    // Copied so that the loop is unaffected if showing->items changes across the awaits.
    const std::vector<MenuBarItem> items = showing->items;
    for (const MenuBarItem& item : items) {
        if (!asked.insert(item.pid).second) {
            continue;
        }
        const std::optional<std::string> bundlePath =
            item.owner.parentPath ? item.owner.parentPath : item.owner.bundlePath;
        const std::optional<MenuSessionMonitor::Evidence> evidence =
            co_await sessions->waitForOpen(item.pid, item.owner.bundleID, bundlePath, showing->windowBaseline,
                                           Duration{0}, false, {}, {}, false);
        if (showing->isFinished) {
            co_return;
        }
        // Only a menu placed at the icon is the showing's: another of the app's windows holds nothing.
        if (evidence && !evidence->didClose && !evidence->isNormalWindow && evidence->frame &&
            MenuPlacement::verdict(*evidence->frame, showing->iconFrame, displays).kind ==
                MenuPlacement::Verdict::Kind::atItem) {
            // The first matching process wins, and the remaining items are not asked about.
            showing->menu = evidence;
            showing->menuIsIndirect = !evidence->hasAppWindow;
            co_return;
        }
    }
}

HoldInputs NotificationRevealer::commonHoldInputs(const Showing& showing, double now,
                                                  bool pointerNear) const {
    HoldInputs inputs;
    inputs.panelOpen = watchFactHolds(services_.isPanelOpen);
    inputs.pointerNear = pointerNear;
    // A pressed button counts only while the pointer is near, so a click elsewhere holds nothing.
    inputs.buttonDown = pointerNear && services_.windows && services_.windows->pressedMouseButtons() != 0;
    inputs.otherMenu = watchFactHolds(services_.isOwnMenuTracking);
    // Left unset until the first non-pointer hold.
    if (showing.lastOtherHold) {
        inputs.sinceOtherHold = now - *showing.lastOtherHold;
    }
    inputs.isUrgent = showing.windDown && showing.windDown->isUrgent;
    return inputs;
}

HoldInputs NotificationRevealer::holdInputs(const Showing& showing, double now) const {
    HoldInputs inputs = commonHoldInputs(showing, now, pointerIsNearIcon(showing));
    inputs.hasAppMenu = showing.menu.has_value();
    inputs.menuIsIndirect = showing.menuIsIndirect;
    // Another app's menu opened since the icon was drawn holds it as the pointer does.
    if (!inputs.otherMenu && !showing.menu && showing.drawnAt && services_.sessions) {
        inputs.otherMenu = services_.sessions->foreignMenuBegan(*showing.drawnAt).has_value();
    }
    return inputs;
}

bool NotificationRevealer::pointerIsNearIcon(const Showing& showing) const {
    const Point pointer = pointerLocation();
    // Anywhere in the menu bar counts as near, even before the icon has a frame.
    if (services_.geometry && services_.geometry->isInMenuBar(pointer)) {
        return true;
    }
    if (!showing.iconFrame) {
        return false;
    }
    const Rect& icon = *showing.iconFrame;
    // For an icon at x 100 and width 20, the zone spans x 60 to 160; it starts at the icon's top
    // and reaches kIconNearBelow past its bottom.
    const Rect near(icon.minX() - kIconNearSide, icon.minY(), icon.width() + 2 * kIconNearSide,
                    icon.height() + kIconNearBelow);
    // The pointer's y is flipped against the first screen's height to match the icon frame, in
    // which "below" means a larger y.
    return near.contains(Point{pointer.x, firstScreenHeight() - pointer.y});
}

}  // namespace ombrix
