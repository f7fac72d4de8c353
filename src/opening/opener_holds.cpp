// The holds after an open: the one hold task, how a hold ends, and the menu hold itself.
#include <algorithm>
#include <string>
#include <utility>

#include "opening/opener_holds.h"
#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

std::string msText(Duration duration) {
    return std::to_string(roundedMilliseconds(duration));
}

// "; waited N ms for the pointer to leave the menu bar" when the pointer made the end wait.
std::string pointerSuffix(Duration waited) {
    // A wait of zero or less adds nothing, so the reason ends at its own text.
    if (waited <= Duration{0}) {
        return "";
    }
    return "; waited " + msText(waited) + " ms for the pointer to leave the menu bar";
}

std::string lowercased(std::string text) {
    // Lowering byte by byte through unsigned char keeps `std::tolower` defined for bytes above
    // 127; it lets a bundle identifier be compared with Control Center's regardless of case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

OpenerHolds::OpenerHolds(Services services, std::shared_ptr<OpenerReads> reads,
                         std::shared_ptr<OpenerClick> click, std::shared_ptr<OpenedItemPictures> pictures)
    : services_(std::move(services)),
      reads_(std::move(reads)),
      click_(std::move(click)),
      pictures_(std::move(pictures)),
      log_(std::string(kLogSubsystem), "open") {}

void OpenerHolds::dismissHint() {
    if (services_.hint) {
        services_.hint->dismiss();
    }
}

void OpenerHolds::dismissHintOf(const Request& request) {
    // A request without `isCurrent` counts as current.
    if (!request.isCurrent || request.isCurrent()) {
        dismissHint();
    }
}

void OpenerHolds::start(OpenHold hold, MenuBarItem item, OpenAction action, Request request,
                        std::function<void()> ended) {
    // The hold runs as a member call through a weak pointer, so it never keeps this object alive;
    // the new handle replaces any earlier one in `task_`.
    task_ = spawnMember(weak_from_this(), &OpenerHolds::keep, std::move(hold), std::move(item), action,
                        std::move(request), std::move(ended));
}

void OpenerHolds::stop() {
    if (task_) {
        task_->cancel();
        // Dropping the handle makes `isHolding` false at once.
        task_.reset();
    }
}

Task<void> OpenerHolds::keep(OpenHold hold, MenuBarItem item, OpenAction action, Request request,
                             std::function<void()> ended) {
    const std::string name = label(item, request.quiet);
    switch (hold.kind) {
        case OpenHold::Kind::untilClosed:
            // Missing evidence is replaced by a default-built `Evidence`.
            co_await holdWhileOpen(hold.lease, hold.evidence.value_or(MenuSessionMonitor::Evidence{}), item,
                                   name, request);
            break;
        case OpenHold::Kind::untilUnitClosed:
            co_await holdUntilClosed(hold.lease, hold.evidence.value_or(MenuSessionMonitor::Evidence{}),
                                     request);
            break;
        case OpenHold::Kind::briefly:
            // The brief hold ends with a fixed reason after its one-second sleep, even when that
            // sleep was cancelled.
            co_await sleepFor(kBriefHold);
            hold.lease->end("pressed; nothing to read of what opened");
            break;
        case OpenHold::Kind::awaitingClick:
            co_await holdForClick(hold.lease, hold.baseline, hold.deadline, item, action, name, request);
            break;
    }
    // `ended` runs after whichever hold returned, including one that ended its lease as
    // superseded.
    if (ended) {
        ended();
    }
}

std::string OpenerHolds::label(const MenuBarItem& item, bool quiet) const {
    // Quiet is checked before the system-item test, so a quiet open's lines never name the app.
    if (quiet) {
        return "a shown app";
    }
    if (reads_->isSystemItem(item)) {
        return "a system item";
    }
    return item.owner.bundleID.value_or(item.owner.name);
}

Task<std::optional<Duration>> OpenerHolds::settleBeforeEnd(MenuBarItem item,
                                                           std::shared_ptr<RevealLease> lease, bool picture,
                                                           const Request& request) {
    // The picture is taken while the icon still shows, before the pause lets the menu's app settle.
    if (picture) {
        co_await pictures_->picture(std::move(item), lease->drawnAt(), request.quiet, request.unitOpen);
        // Each cancellation check answers none, which `holdWhileOpen` turns into ending the lease
        // with `kSupersededReason`.
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
    }
    // A cancelled sleep goes straight on; the check after it ends the hold.
    co_await sleepFor(kSettlePause);
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    const Duration waited = co_await click_->waitForPointerToLeaveBar();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    co_return waited;
}

Task<std::optional<MenuSessionMonitor::Evidence>> OpenerHolds::reopened(MenuBarItem item,
                                                                        std::set<uint32_t> baseline,
                                                                        Instant closeSeen) {
    // Looks for a window new since `baseline` from the item's process, passing a zero duration; a
    // parent bundle path, when present, is used in place of the bundle path.
    std::optional<MenuSessionMonitor::Evidence> again = co_await services_.sessions->waitForOpen(
        item.pid, item.owner.bundleID, item.owner.parentPath ? item.owner.parentPath : item.owner.bundlePath,
        std::move(baseline), Duration{0}, false, {}, {}, false);
    if (again) {
        co_return again;
    }
    // A second click whose menu shows no window of its own is seen only as another app's menu tracking.
    if (std::optional<Instant> began = services_.sessions->foreignMenuBegan(closeSeen)) {
        // Only the time the foreign tracking began is filled in, marked as opened by a begin.
        MenuSessionMonitor::Evidence evidence;
        evidence.openedAt = *began;
        evidence.openedByBegin = true;
        co_return evidence;
    }
    co_return std::nullopt;
}

Task<void> OpenerHolds::holdWhileOpen(std::shared_ptr<RevealLease> lease,
                                      MenuSessionMonitor::Evidence evidence, MenuBarItem item,
                                      std::string label, Request request) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    const bool below27 = !services_.flags.usesRestrictionService();

    bool holds = false;
    // With the restriction service, only a menu that is neither an ordinary window nor already
    // closed is held; without it, a close ends at once, an ordinary window is held only when it
    // sits at the item, and anything else is held.
    if (!below27) {
        holds = !evidence.isNormalWindow && !evidence.didClose;
    } else if (evidence.didClose) {
        holds = false;
    } else if (evidence.isNormalWindow) {
        // An app's own window stays only when it hangs from the icon like a popover.
        const bool sits = co_await menuSitsAtItem(evidence, item);
        // A cancel during the placement check ends the lease as superseded before any settling.
        if (co_await isCancelled()) {
            lease->end(kSupersededReason);
            co_return;
        }
        if (sits) {
            log_.info("open {}: an ordinary window opened at the item; keeping it revealed until it closes",
                      label);
        }
        holds = sits;
    } else {
        holds = true;
    }

    if (!holds) {
        const std::optional<Duration> waited = co_await settleBeforeEnd(item, lease, true, request);
        if (!waited) {
            lease->end(kSupersededReason);
            co_return;
        }
        std::string reason;
        // The close reason wins over the app-answer one, and a quiet open never gets the
        // app-answer text.
        if (evidence.didClose) {
            reason = "the click closed the app's window";
        } else if (evidence.isAppAnswer && !request.quiet) {
            reason = "the app listed to answer for it opened";
        } else {
            reason = "it opened an ordinary window";
        }
        lease->end(reason + pointerSuffix(*waited));
        co_return;
    }

    // The strict window check applies only to Control Center, compared without regard to case, and
    // only where the flags report special menu owners.
    const bool strict = item.owner.bundleID &&
                        lowercased(*item.owner.bundleID) == MenuSessionMonitor::kControlCenter &&
                        services_.flags.hasSpecialMenuOwners();
    while (true) {
        // Wait for the close, leaving room before the cap for the settling waits of the end.
        const Instant waitEnd = lease->expiresAt() - kCloseWaitMargin;
        // With the 5.5 s margin, a lease expiring 60 s from now gives a 54.5 s wait; a lease
        // already within the margin gives zero rather than a negative wait.
        const Duration within = std::max(Duration{0}, waitEnd - clock.now());
        const bool closed = co_await services_.sessions->waitForClose(evidence, within);
        if (co_await isCancelled()) {
            lease->end(kSupersededReason);
            co_return;
        }
        bool endNotSeen = false;
        // Without the restriction service a timed-out wait is not an end: known windows, or else a
        // raised menu window of the app, mean the menu is still open.
        if (!closed && below27) {
            bool stillOpen = !evidence.windowIDs.empty();
            if (!stillOpen) {
                // Seen only as menu tracking: the app's menu window tells whether it is still open.
                stillOpen = co_await services_.sessions->hasRaisedWindow(item.pid, strict);
            }
            if (stillOpen) {
                if (co_await isCancelled()) {
                    lease->end(kSupersededReason);
                    co_return;
                }
                // Extending moves `expiresAt`, so the next pass computes a fresh wait end 60 s
                // further out.
                lease->extend(kRenewal);
                log_.info("open {}: still open after {} ms; keeping it revealed", label,
                          roundedMilliseconds(clock.now() - start));
                continue;
            }
            // Nothing is open, yet no close was seen; the hold ends with its own reason.
            endNotSeen = true;
        }

        const std::string elapsed = msText(clock.now() - start);
        // The close time and the window baseline are taken before the settling waits, so a window
        // opened during them counts as a reopening.
        const Instant closeSeen = clock.now();
        std::set<uint32_t> baseline = co_await services_.sessions->onScreenWindowIDs();
        // Only a seen close takes a picture; a timeout or an unseen end settles without one.
        const std::optional<Duration> waited = co_await settleBeforeEnd(item, lease, closed, request);
        if (!waited) {
            lease->end(kSupersededReason);
            co_return;
        }

        std::string reason;
        if (closed) {
            // A reopening is looked for only while more than the 5.5 s margin of the lease
            // remains, so a continued hold still fits its settling waits.
            if (lease->expiresAt() - clock.now() > kCloseWaitMargin) {
                // The person may have clicked the icon again while it stayed revealed.
                std::optional<MenuSessionMonitor::Evidence> again =
                    co_await reopened(item, std::move(baseline), closeSeen);
                if (again) {
                    if (co_await isCancelled()) {
                        lease->end(kSupersededReason);
                        co_return;
                    }
                    log_.info("open {}: opened again {} ms after its menu closed: {}", label,
                              roundedMilliseconds(again->openedAt - closeSeen),
                              OpenerTexts::evidenceNote(*again, request.quiet || request.unitOpen));
                    // The same lease now holds the reopened menu, and the loop waits for its
                    // close.
                    evidence = std::move(*again);
                    continue;
                }
            }
            reason = "the menu closed after " + elapsed + " ms";
        } else if (endNotSeen) {
            reason = "no menu of the app is open after " + elapsed + " ms, and its end was not seen";
        } else {
            reason = "the menu is still open after " + elapsed + " ms, the lease's cap";
        }
        lease->end(reason + pointerSuffix(*waited));
        co_return;
    }
}

}  // namespace ombrix
