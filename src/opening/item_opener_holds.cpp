// The holds after an open: who runs them, how they end, and the menu hold itself.
#include <algorithm>
#include <string>
#include <utility>

#include "opening/item_opener.h"
#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

std::string msText(Duration duration) {
    return std::to_string(roundedMilliseconds(duration));
}

// "; waited N ms for the pointer to leave the menu bar" when the pointer made the end wait.
std::string pointerSuffix(Duration waited) {
    // A zero or negative wait adds nothing, so "waited 0 ms" is never written.
    if (waited <= Duration{0}) {
        return "";
    }
    return "; waited " + msText(waited) + " ms for the pointer to leave the menu bar";
}

// Lowercases byte by byte; going through unsigned char keeps std::tolower from receiving a
// negative value for bytes above 127.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void ItemOpener::setBusy(bool busy) {
    isBusy_.setIfChanged(busy);
}

void ItemOpener::dismissHint() {
    if (holds_.hint) {
        holds_.hint->dismiss();
    }
}

// Each request bumps generation_, and the quiet and unit marks are kept only for this generation.
// Any running hold is cancelled and dropped first, so at most one hold task exists. startHold and
// finishHold compare against the returned number, so a stale request neither starts a hold nor
// clears busy.
int64_t ItemOpener::beginRequest(const MenuBarItem& item, bool quiet) {
    const int64_t current = ++generation_;
    quietGeneration_ = quiet ? std::optional<int64_t>(current) : std::nullopt;
    unitGeneration_ = reads_->isSystemItem(item) ? std::optional<int64_t>(current) : std::nullopt;
    if (holdTask_) {
        holdTask_->cancel();
        holdTask_.reset();
    }
    dismissHint();
    setBusy(true);
    return current;
}

// With no hold, busy is cleared only if no newer request has begun. A hold that arrives for an
// older generation ends its lease at once instead of running.
void ItemOpener::startHold(std::optional<OpenHold> hold, MenuBarItem item, Action action,
                           int64_t generation) {
    if (!hold) {
        if (generation == generation_) {
            setBusy(false);
        }
        return;
    }
    if (generation != generation_) {
        hold->lease->end("a newer open started");
        return;
    }
    holdTask_ = spawnMember(weak_from_this(), &ItemOpener::keepHold, std::move(*hold), std::move(item),
                            action, generation);
}

// Every kind ends in finishHold, including holds that returned early because they were cancelled.
// A brief hold ends its lease after kBriefHold whatever happened.
Task<void> ItemOpener::keepHold(OpenHold hold, MenuBarItem item, Action action, int64_t generation) {
    const std::string label = holdLabel(item);
    switch (hold.kind) {
        case OpenHold::Kind::untilClosed:
            co_await holdWhileOpen(hold.lease, hold.evidence.value_or(MenuSessionMonitor::Evidence{}), item,
                                   label);
            break;
        case OpenHold::Kind::untilUnitClosed:
            co_await holdUntilClosed(hold.lease, hold.evidence.value_or(MenuSessionMonitor::Evidence{}));
            break;
        case OpenHold::Kind::briefly:
            co_await sleepFor(kBriefHold);
            hold.lease->end("pressed; nothing to read of what opened");
            break;
        case OpenHold::Kind::awaitingClick:
            co_await holdForClick(hold.lease, hold.baseline, hold.deadline, item, action, label, generation);
            break;
    }
    finishHold(generation);
}

// A hold that finishes after a newer request began leaves busy and holdTask_ to that newer
// request.
void ItemOpener::finishHold(int64_t generation) {
    if (generation != generation_) {
        return;
    }
    setBusy(false);
    holdTask_.reset();
}

// Quiet opens come first, then system items, then the bundle ID, and the owner's name only when
// there is no bundle ID.
std::string ItemOpener::holdLabel(const MenuBarItem& item) const {
    if (isQuiet()) {
        return "a shown app";
    }
    if (reads_->isSystemItem(item)) {
        return "a system item";
    }
    return item.owner.bundleID.value_or(item.owner.name);
}

// Returns nullopt if cancelled at any of its checkpoints, and otherwise how long it waited for the
// pointer to leave the bar; each caller ends the lease with kSupersededReason on nullopt.
Task<std::optional<Duration>> ItemOpener::settleBeforeEnd(MenuBarItem item,
                                                          std::shared_ptr<RevealLease> lease, bool picture) {
    // The picture is taken while the icon still shows, before the pause lets the menu's app settle.
    if (picture) {
        co_await pictures_->picture(std::move(item), lease->drawnAt(), isQuiet(), isUnitOpen());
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

Task<std::optional<MenuSessionMonitor::Evidence>> ItemOpener::reopened(MenuBarItem item,
                                                                       std::set<uint32_t> baseline,
                                                                       Instant closeSeen) {
    // The parent path is passed when the owner has one, otherwise the bundle path; windows in the
    // baseline do not count as the reopened menu.
    std::optional<MenuSessionMonitor::Evidence> again = co_await env_.sessions->waitForOpen(
        item.pid, item.owner.bundleID, item.owner.parentPath ? item.owner.parentPath : item.owner.bundlePath,
        std::move(baseline), Duration{0}, false, {}, {}, false);
    if (again) {
        co_return again;
    }
    // A second click whose menu shows no window of its own is seen only as another app's menu tracking.
    if (std::optional<Instant> began = env_.sessions->foreignMenuBegan(closeSeen)) {
        MenuSessionMonitor::Evidence evidence;
        evidence.openedAt = *began;
        evidence.openedByBegin = true;
        co_return evidence;
    }
    co_return std::nullopt;
}

// On macOS 27 the icon stays revealed only when what opened was no ordinary window and had not
// already closed. Below it, an ordinary window holds only when menuSitsAtItem says it hangs from
// the icon. A hold that does not keep the icon revealed still takes the picture and settles before
// it ends.
Task<void> ItemOpener::holdWhileOpen(std::shared_ptr<RevealLease> lease,
                                     MenuSessionMonitor::Evidence evidence, MenuBarItem item,
                                     std::string label) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    const bool below27 = !usesRestrictionService();

    bool holds = false;
    if (!below27) {
        holds = !evidence.isNormalWindow && !evidence.didClose;
    } else if (evidence.didClose) {
        holds = false;
    } else if (evidence.isNormalWindow) {
        // An app's own window stays only when it hangs from the icon like a popover.
        const bool sits = co_await menuSitsAtItem(evidence, item);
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
        const std::optional<Duration> waited = co_await settleBeforeEnd(item, lease, true);
        if (!waited) {
            lease->end(kSupersededReason);
            co_return;
        }
        std::string reason;
        if (evidence.didClose) {
            reason = "the click closed the app's window";
        } else if (evidence.isAppAnswer && !isQuiet()) {
            reason = "the app listed to answer for it opened";
        } else {
            reason = "it opened an ordinary window";
        }
        lease->end(reason + pointerSuffix(*waited));
        co_return;
    }

    // Strict matching of the raised window is used only for Control Center, and only when the
    // special menu owners flag is on.
    const bool strict = item.owner.bundleID &&
                        lowercased(*item.owner.bundleID) == MenuSessionMonitor::kControlCenter &&
                        env_.flags.hasSpecialMenuOwners();
    while (true) {
        // Wait for the close, leaving room before the cap for the settling waits of the end.
        const Instant waitEnd = lease->expiresAt() - kCloseWaitMargin;
        // Clamped at zero, so a lease already within kCloseWaitMargin of its cap checks for the
        // close without waiting.
        const Duration within = std::max(Duration{0}, waitEnd - clock.now());
        const bool closed = co_await env_.sessions->waitForClose(evidence, within);
        if (co_await isCancelled()) {
            lease->end(kSupersededReason);
            co_return;
        }
        bool endNotSeen = false;
        // Only below macOS 27 is a missed close looked into. On 27, a timeout falls through to the
        // cap reason.
        if (!closed && below27) {
            bool stillOpen = !evidence.windowIDs.empty();
            if (!stillOpen) {
                // Seen only as menu tracking: the app's menu window tells whether it is still open.
                stillOpen = co_await env_.sessions->hasRaisedWindow(item.pid, strict);
            }
            if (stillOpen) {
                if (co_await isCancelled()) {
                    lease->end(kSupersededReason);
                    co_return;
                }
                // Extending by kRenewal moves expiresAt, so the next loop's waitEnd moves forward
                // with it.
                lease->extend(kRenewal);
                log_.info("open {}: still open after {} ms; keeping it revealed", label,
                          roundedMilliseconds(clock.now() - start));
                continue;
            }
            endNotSeen = true;
        }

        const std::string elapsed = msText(clock.now() - start);
        const Instant closeSeen = clock.now();
        // The baseline is taken before the settling waits, so a window from a second click during
        // them still counts as new.
        std::set<uint32_t> baseline = co_await env_.sessions->onScreenWindowIDs();
        // A picture is taken only when the close was actually seen.
        const std::optional<Duration> waited = co_await settleBeforeEnd(item, lease, closed);
        if (!waited) {
            lease->end(kSupersededReason);
            co_return;
        }

        std::string reason;
        if (closed) {
            // A reopen is looked for only while more than kCloseWaitMargin is left on the lease. A
            // reopen replaces the evidence and loops with the same lease still revealed.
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
                              OpenerTexts::evidenceNote(*again, isQuiet() || isUnitOpen()));
                    evidence = std::move(*again);
                    continue;
                }
            }
            reason = "the menu closed after " + elapsed + " ms";
        } else if (endNotSeen) {
            reason = "no menu of the app is open after " + elapsed + " ms, and its end was not seen";
        } else {
            // Reached only on macOS 27, when waitForClose ran out at the lease's cap.
            reason = "the menu is still open after " + elapsed + " ms, the lease's cap";
        }
        lease->end(reason + pointerSuffix(*waited));
        co_return;
    }
}

}  // namespace ombrix
