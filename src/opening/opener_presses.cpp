/*
 * Presses a status item through Accessibility on a detached queue, then waits on the session
 * monitor for a menu or window, judged against the windows recorded before the press.
 * checkPlacement grades what opened with MenuPlacement verdicts and posts Escape to the item's pid
 * and the evidence's owners when it is misplaced. A press that showed nothing in time leaves an
 * UnansweredPress on the attempt; lateOpen or lateOpenWatch consume it once, with another app's
 * menu-tracking begin standing in when no window is found. After an opened primary press,
 * learnSelfPlacing spawns a detached judgement that records in the strategy store whether the app
 * placed its menu at its icon.
 */
#include "opening/opener_presses.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "opening/describe_pids.h"
#include "opening/opener_texts.h"
#include "platform/hid_state.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/serial_queue.h"

namespace ombrix {

namespace {

using Evidence = MenuSessionMonitor::Evidence;
using Verdict = MenuPlacement::Verdict;

// Only kind and reason are set; evidence, strategy and lease keep their defaults.
StrategyResult failedWith(std::string reason) {
    StrategyResult result;
    result.kind = StrategyResult::Kind::failed;
    result.reason = std::move(reason);
    return result;
}

StrategyResult cancelledResult() {
    return StrategyResult{};
}

// What another app's menu-tracking begin alone proves: something opened then, with no window to show.
Evidence beginOnly(Instant began) {
    // No frame and no window IDs, so checkPlacement returns none at once and this evidence is
    // never judged misplaced.
    Evidence evidence;
    evidence.openedAt = began;
    evidence.openedByBegin = true;
    return evidence;
}

// Compared with systemItemID's result; Spotlight is exempt from both the placement check and
// self-placing learning.
constexpr const char* kSpotlight = "system:spotlight";

// The menu reaches toward the icon beside the chevron: its right edge lies no further than the reach
// left of the icon's left edge.
bool reachesPeek(const Verdict& verdict, const Rect& frame, const std::optional<Rect>& peek) {
    // Example: peek minX 1000 and reach 40 give a limit of 960; a menu with maxX 965 passes, one
    // with maxX 950 does not. Only an awayFromItem verdict with a known peek frame can pass this
    // way.
    return verdict.kind == Verdict::Kind::awayFromItem && peek &&
           frame.maxX() >= peek->minX() - OpenerPresses::kPeekReach;
}

bool accepts(const Verdict& verdict, const Rect& frame, const std::optional<Rect>& peek) {
    // atItem always passes and awayFromItem only through reachesPeek; awayFromBar and offDisplay
    // never pass.
    return verdict.kind == Verdict::Kind::atItem || reachesPeek(verdict, frame, peek);
}

// Settles the case where the learning task judges a frame.
std::optional<bool> selfPlacingVerdict(const Verdict& verdict, bool isNormalWindow) {
    // Gives the value to store (true placed at the icon, false not) or none to store nothing;
    // awayFromBar for a menu gives none, for an ordinary window false.
    switch (verdict.kind) {
        case Verdict::Kind::atItem:
            return true;
        case Verdict::Kind::awayFromItem:
            return false;
        case Verdict::Kind::awayFromBar:
        case Verdict::Kind::offDisplay:
            // A menu far from the bar says nothing about the app; an ordinary window that far does.
            break;
    }
    return isNormalWindow ? std::optional<bool>(false) : std::nullopt;
}

// Owns no opener: collaborators come by value and the store weakly, so a freed store just ends the
// judgement. It waits kSelfPlacingDelay so the frame judged is where the menu settled.
Task<void> judgeSelfPlacing(std::shared_ptr<MenuSessionMonitor> sessions,
                            std::weak_ptr<OpenStrategyStore> store,
                            std::function<std::vector<MenuPlacement::Display>()> displays, Evidence evidence,
                            Rect itemFrame, std::string bundleID) {
    // Cancelled or not, the judgement goes on: it only notes what it sees.
    co_await sleepFor(OpenerPresses::kSelfPlacingDelay);
    std::optional<Rect> menu = evidence.frame;
    // Prefers the current largest visible frame of the evidence's windows; when that read yields
    // none, the frame recorded at open is kept.
    if (!evidence.windowIDs.empty()) {
        if (std::optional<Rect> now = co_await sessions->largestVisibleFrame(evidence.windowIDs)) {
            menu = now;
        }
    }
    const std::shared_ptr<OpenStrategyStore> strategies = store.lock();
    // A missing store or frame, or a null or empty item frame, leaves nothing to compare, so
    // nothing is recorded.
    if (!strategies || !menu || itemFrame.isNull() || itemFrame.isEmpty()) {
        co_return;
    }
    // With no display source the verdict is taken against an empty display list.
    const Verdict verdict = MenuPlacement::verdict(
        *menu, itemFrame, displays ? displays() : std::vector<MenuPlacement::Display>{});
    if (std::optional<bool> placedAtIcon = selfPlacingVerdict(verdict, evidence.isNormalWindow)) {
        // Keyed by bundle ID; learnSelfPlacing passes an empty string when the item has none.
        strategies->setSelfPlacing(*placedAtIcon, bundleID);
    }
}

}  // namespace

OpenerPresses::OpenerPresses(Services services, OSVersionFlags flags, std::shared_ptr<OpenerReads> reads)
    : services_(std::move(services)),
      flags_(flags),
      reads_(std::move(reads)),
      log_(std::string(kLogSubsystem), "open") {}

std::optional<std::string> OpenerPresses::actionName(OpenAction action,
                                                     const std::vector<std::string>& offered) {
    // Examples: secondary with {"AXPress"} gives none; primary with {} gives AXPress; primary with
    // only {"AXShowMenu"} gives none.
    auto offers = [&](const char* name) {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    };
    if (action == OpenAction::secondary) {
        return offers(AXAction::showMenu) ? std::optional<std::string>(AXAction::showMenu) : std::nullopt;
    }
    // An element that lists no actions at all still answers a press.
    if (offered.empty() || offers(AXAction::press)) {
        return std::string(AXAction::press);
    }
    return std::nullopt;
}

std::optional<std::string> OpenerPresses::appPath(const MenuBarItem& item) {
    // A helper's enclosing app wins, so window reads and evidence waits look at that app rather
    // than the helper's own bundle.
    return item.owner.parentPath ? item.owner.parentPath : item.owner.bundlePath;
}

bool OpenerPresses::isTerseLabel(const std::string& label) {
    // Exact string match: a label that merely contains one of these texts is not terse.
    return label == kQuietLabel || label == kSystemItemLabel;
}

void OpenerPresses::performAction(const std::string& action, const AXElement& element,
                                  const std::string& label, const Logger& log) {
    Clock& clock = Runtime::current().clock();
    // The timing spans only the Accessibility call; the AXError is logged and never changes what
    // happens next.
    const Instant before = clock.now();
    const AXError error = element.accessibility()->performAction(element.raw(), action);
    const Instant after = clock.now();
    log.debug("open {}: {} returned {} after {} ms", label, action, static_cast<int>(error),
              roundedMilliseconds(after - before));
}

// log_ is copied into the job so the press never reaches back into this instance, which may be
// gone by the time a blocked press returns.
void OpenerPresses::pressDetached(std::string action, AXElement element, std::string label) const {
    // One queue per press, kept by its own job until the press returns, so a press that blocks holds up
    // no read and no later press.
    auto queue = std::make_shared<SerialQueue>(kPressQueue);
    // The job captures its own queue, keeping it alive with no other owner until the press
    // returns.
    queue->async([queue, action = std::move(action), element = std::move(element), label = std::move(label),
                  log = log_]() mutable {
        Runtime::current().runApart([&] { performAction(action, element, label, log); });
        // Drops the job's self-reference once the press is done so the queue can be freed.
        queue.reset();
    });
}

Task<StrategyResult> OpenerPresses::pressAndAwaitEvidence(OpenerReads::LiveItem live, std::string action,
                                                          OpenStrategy strategy, Duration within,
                                                          std::shared_ptr<RevealLease> lease,
                                                          OpenAttempt& attempt) {
    const MenuBarItem item = attempt.item;
    const std::optional<std::string> path = appPath(item);
    const std::shared_ptr<MenuSessionMonitor> sessions = services_.sessions;
    // Recorded before pressing so windows already present are not mistaken for what the press
    // opened.
    auto [baseline, before] = co_await windowsBefore(item);
    if (co_await isCancelled()) {
        co_return cancelledResult();
    }
    // Taken before pressDetached so the reported delay includes the app's time in its press
    // handler.
    const Instant pressedAt = Runtime::current().clock().now();
    pressDetached(action, live.element, attempt.label);
    std::optional<Evidence> evidence = co_await sessions->waitForOpen(
        item.pid, item.owner.bundleID, path, baseline, within, true, std::move(before), {}, false);
    if (co_await isCancelled()) {
        co_return cancelledResult();
    }
    if (!evidence) {
        // Keeps the strategy, baseline and press time so lateOpen or lateOpenWatch can look again
        // later against the same baseline.
        attempt.unansweredPress = UnansweredPress{strategy, std::move(baseline), pressedAt};
        co_return failedWith("nothing opened within " + std::to_string(roundedMilliseconds(within)) +
                             " ms of " + action);
    }
    // A sign seen before the press (another app's menu that began meanwhile) counts as at once.
    const int64_t ms = roundedMilliseconds(std::max(evidence->openedAt - pressedAt, Duration{0}));
    // A misplaced open counts as failed even though something opened; checkPlacement has by then
    // sent Escape where it applies.
    if (std::optional<std::string> reason = co_await checkPlacement(*evidence, attempt)) {
        co_return failedWith("opened " + std::to_string(ms) + " ms after " + action + ", but " + *reason);
    }
    log_.info("open {}: {} saw the menu {} ms after {}: {}", attempt.label, rawValue(strategy), ms, action,
              OpenerTexts::evidenceNote(*evidence, isTerseLabel(attempt.label)));
    StrategyResult result;
    result.kind = StrategyResult::Kind::opened;
    result.evidence = std::move(evidence);
    result.by = strategy;
    // The lease leaves with the result so it outlives this coroutine for as long as the open is
    // held.
    result.lease = std::move(lease);
    co_return result;
}

Task<std::optional<StrategyResult>> OpenerPresses::pressRevealed(OpenAttempt& attempt,
                                                                 std::shared_ptr<RevealLease> lease) {
    // Cleared because checkPlacement only ever sets these marks, so a previous press's marks would
    // otherwise carry over.
    attempt.openedInHiddenZone = false;
    attempt.openedAwayFromPeek = false;
    std::optional<OpenerReads::LiveItem> live = co_await reads_->liveItem(attempt.item);
    if (!live) {
        // A failed read during cancellation reports cancellation rather than a missing item.
        if (co_await isCancelled()) {
            co_return cancelledResult();
        }
        co_return failedWith("the app lists no such status item");
    }
    std::optional<std::string> action = actionName(attempt.action, live->actions);
    if (!action) {
        // None rather than failed, so the caller can tell an unsupported action from a press that
        // opened nothing.
        co_return std::nullopt;
    }
    // The lease travels on with what opened, so the icon stays revealed under its menu.
    co_return co_await pressAndAwaitEvidence(std::move(*live), std::move(*action),
                                             OpenStrategy::revealThenClick, kEvidenceWait, std::move(lease),
                                             attempt);
}

Task<OpenerPresses::WindowsBefore> OpenerPresses::windowsBefore(MenuBarItem item) {
    WindowsBefore before;
    before.onScreen = co_await services_.sessions->onScreenWindowIDs();
    before.app = co_await services_.sessions->appWindowIDs(item.pid, item.owner.bundleID, appPath(item));
    co_return before;
}

Task<std::optional<StrategyResult>> OpenerPresses::lateOpen(OpenAttempt& attempt,
                                                            std::shared_ptr<RevealLease> lease) {
    if (!attempt.unansweredPress) {
        co_return std::nullopt;
    }
    // Moved out and reset, so the press is consumed and a second call returns none.
    const UnansweredPress press = std::move(*attempt.unansweredPress);
    attempt.unansweredPress.reset();
    const MenuBarItem item = attempt.item;
    const std::optional<Instant> began = services_.sessions->foreignMenuBegan(press.pressedAt);
    // A zero wait makes this a single look rather than a watch.
    std::optional<Evidence> evidence = co_await services_.sessions->waitForOpen(
        item.pid, item.owner.bundleID, appPath(item), press.baseline, Duration{0}, true, {}, {}, false);
    // Example: press at 0 ms, tracking begin at 700 ms, window seen at 900 ms: openedAt becomes
    // 700 and the log reports 700 ms.
    if (evidence && began && *began < evidence->openedAt) {
        // The menu began tracking before its window showed: it opened then.
        evidence->openedAt = *began;
        evidence->openedByBegin = true;
    } else if (!evidence && began) {
        // With no window but a begin, begin-only evidence has no frame, so the placement check
        // below accepts it.
        evidence = beginOnly(*began);
    }
    // Checked after the look, so a cancelled opener adopts nothing even if the press did open
    // something.
    const bool cancelled = co_await isCancelled();
    if (!evidence || cancelled) {
        co_return std::nullopt;
    }
    const int64_t ms = roundedMilliseconds(std::max(evidence->openedAt - press.pressedAt, Duration{0}));
    if (std::optional<std::string> reason = co_await checkPlacement(*evidence, attempt)) {
        log_.info("open {}: {} opened late ({} ms), but {}", attempt.label, rawValue(press.strategy), ms,
                  *reason);
        co_return std::nullopt;
    }
    log_.info("open {}: {} opened late, {} ms after its press: {}", attempt.label, rawValue(press.strategy),
              ms, OpenerTexts::evidenceNote(*evidence, isTerseLabel(attempt.label)));
    if (lease) {
        // Extends by kLateOpenLease, 60 s, so the icon stays revealed under a menu that opened
        // late.
        lease->extend(kLateOpenLease);
    }
    StrategyResult result;
    result.kind = StrategyResult::Kind::opened;
    result.evidence = std::move(evidence);
    result.by = press.strategy;
    result.lease = std::move(lease);
    co_return result;
}

Task<std::optional<OpenerPresses::LateOpen>> OpenerPresses::lateOpenWatch(OpenAttempt& attempt,
                                                                          Duration within) {
    if (!attempt.unansweredPress) {
        co_return std::nullopt;
    }
    const UnansweredPress press = std::move(*attempt.unansweredPress);
    attempt.unansweredPress.reset();
    const MenuBarItem item = attempt.item;
    std::optional<Evidence> evidence = co_await services_.sessions->waitForOpen(
        item.pid, item.owner.bundleID, appPath(item), press.baseline, within, true, {}, {}, false);
    // For an undrawn icon a plain menu is dropped, and the foreign-begin fallback below is never
    // tried.
    if (attempt.isProvenUndrawn) {
        // An icon macOS never draws cannot have opened a menu of its own: only the app's window, or its
        // window closing, shows that the press reached the app.
        if (evidence && !evidence->hasAppWindow && !evidence->didClose) {
            evidence.reset();
        }
    } else if (!evidence) {
        // Only reached for an icon not proven undrawn; another app's menu-tracking begin stands in
        // for the missing window.
        if (std::optional<Instant> began = services_.sessions->foreignMenuBegan(press.pressedAt)) {
            evidence = beginOnly(*began);
        }
    }
    const bool cancelled = co_await isCancelled();
    if (!evidence || cancelled) {
        co_return std::nullopt;
    }
    if (std::optional<std::string> reason = co_await checkPlacement(*evidence, attempt)) {
        log_.info("open {}: {} opened late, but {}", attempt.label, rawValue(press.strategy), *reason);
        co_return std::nullopt;
    }
    log_.info("open {}: {} opened late: {}", attempt.label, rawValue(press.strategy),
              OpenerTexts::evidenceNote(*evidence, isTerseLabel(attempt.label)));
    co_return LateOpen{press.strategy, std::move(*evidence)};
}

std::string OpenerPresses::verdictText(const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::awayFromBar: {
            // A decimal with at least one digit after the point: 52.0, 52.5.
            std::string gap = fmt::format("{}", verdict.gap);
            // Any of '.', 'e', 'n' or 'i' means fmt already wrote a fraction, an exponent, inf or
            // nan; so 52 becomes "52.0" while 52.5 and 1e+20 stay as they are.
            if (gap.find_first_of(".eni") == std::string::npos) {
                gap += ".0";
            }
            return "awayFromBar(gap: " + gap + ")";
        }
        case Verdict::Kind::atItem:
            return "atItem";
        case Verdict::Kind::offDisplay:
            return "offDisplay";
        case Verdict::Kind::awayFromItem:
            return "awayFromItem";
    }
    // Reached only for a kind outside the listed enumerators.
    return "atItem";
}

Task<std::optional<std::string>> OpenerPresses::checkPlacement(Evidence evidence, OpenAttempt& attempt) {
    // Without a frame there is nothing to place, so the open is accepted.
    if (!evidence.frame) {
        co_return std::nullopt;
    }
    const bool terse = isTerseLabel(attempt.label);
    const std::vector<MenuPlacement::Display> displays =
        services_.currentDisplays ? services_.currentDisplays() : std::vector<MenuPlacement::Display>{};
    Rect frame = *evidence.frame;
    const bool belowRestriction = flags_.usesSeparatorMechanism();
    // Only where the separator mechanism is used does a frame left of every display mean the
    // hidden zone; that case is misplaced at once, with no watch.
    if (belowRestriction && MenuPlacement::isLeftOfAllDisplays(frame, displays)) {
        attempt.openedInHiddenZone = true;
        std::string reason =
            "it opened off the screen, beside the hidden icons, at " + OpenerTexts::frameText(frame, terse);
        // An ordinary window gets no Escape but is still reported misplaced.
        if (evidence.isNormalWindow) {
            log_.info("open {}: {}; no Escape for an ordinary window", attempt.label, reason);
        } else {
            co_await sendEscape(evidence, attempt.item.pid, attempt.label, reason);
        }
        co_return reason;
    }
    // An ordinary window may open anywhere; Spotlight opens its field where it wants.
    if (evidence.isNormalWindow) {
        co_return std::nullopt;
    }
    const std::optional<std::string> systemID =
        services_.systemItemID ? services_.systemItemID(attempt.item) : std::nullopt;
    if (systemID == kSpotlight) {
        co_return std::nullopt;
    }
    const std::optional<Rect> peek = attempt.peekFrame;
    // Judged against the peek frame, not the item's own frame; with no peek frame known,
    // reachesPeek cannot pass.
    Verdict verdict = MenuPlacement::verdict(frame, peek, displays);
    if (accepts(verdict, frame, peek)) {
        co_return std::nullopt;
    }
    // It may still be moving into place: watch it for a while. One that stands still where it is wrong
    // is judged as soon as two reads agree; one off every display only at the end.
    Clock& clock = Runtime::current().clock();
    // With a 500 ms watch and 50 ms poll this takes at most about ten reads.
    const Instant deadline = clock.now() + kPlacementWatch;
    while (true) {
        const bool cancelled = co_await isCancelled();
        if (cancelled || clock.now() >= deadline) {
            break;
        }
        co_await sleepFor(kPlacementPoll);
        const std::optional<Rect> now = co_await services_.sessions->largestVisibleFrame(evidence.windowIDs);
        if (!now) {
            // The window vanished on its own, so the reason is returned without sending Escape.
            co_return "it opened at " + OpenerTexts::frameText(frame, terse) +
                ", not under a menu bar, and closed by itself";
        }
        const Verdict next = MenuPlacement::verdict(*now, peek, displays);
        if (accepts(next, *now, peek)) {
            co_return std::nullopt;
        }
        // Example: the first read after 50 ms returns the same frame with awayFromItem, so the
        // watch ends then instead of at 500 ms.
        const bool standsStill = *now == frame && (next.kind == Verdict::Kind::awayFromBar ||
                                                   next.kind == Verdict::Kind::awayFromItem);
        frame = *now;
        verdict = next;
        if (standsStill) {
            break;
        }
    }
    if (co_await isCancelled()) {
        // A cancelled attempt reports nothing and sends no Escape, even when the last verdict was
        // wrong.
        co_return std::nullopt;
    }
    if (verdict.kind == Verdict::Kind::awayFromItem) {
        // Only a final awayFromItem verdict marks the attempt; awayFromBar and offDisplay do not.
        attempt.openedAwayFromPeek = true;
    }
    std::string reason =
        "it is misplaced (" + verdictText(verdict) + ", at " + OpenerTexts::frameText(frame, terse) + ")";
    co_await sendEscape(evidence, attempt.item.pid, attempt.label, reason);
    co_return reason;
}

Task<void> OpenerPresses::sendEscape(Evidence closing, pid_t pid, std::string label, std::string reason) {
    // The item's pid is always targeted, even when no running-apps table is present.
    std::set<pid_t> targets{pid};
    if (services_.running) {
        const RunningAppsMonitor::Table& apps = services_.running->apps();
        for (pid_t owner : closing.ownerPIDs) {
            auto app = apps.find(owner);
            // Never the program itself, and only apps: a process without a bundle has no menu to close.
            if (owner != services_.ownPID && app != apps.end() && app->second.bundleID &&
                !app->second.bundleID->empty()) {
                targets.insert(owner);
            }
        }
    }
    const std::shared_ptr<QuartzEvents> events = services_.quartzEvents;
    // Each target gets a fresh down and up pair; if either event cannot be made that target is
    // skipped without a log.
    for (pid_t target : targets) {
        std::optional<QuartzEvent> down =
            events->makeKeyboardEvent(QuartzEventSource::hidSystemState, kEscapeKeyCode, true);
        std::optional<QuartzEvent> up =
            events->makeKeyboardEvent(QuartzEventSource::hidSystemState, kEscapeKeyCode, false);
        if (!down || !up) {
            continue;
        }
        // A modifier the person holds must not turn Escape into another key.
        down->flags = 0;
        up->flags = 0;
        events->postToPid(target, *down);
        events->postToPid(target, *up);
    }
    // Waits even if no event was posted; whether it closed only shapes the log line.
    const bool closed = co_await services_.sessions->waitForClose(closing, kEscapeCloseWait);
    log_.info("open {}: {}; Escape sent to {}, {}", label, reason, describePIDs(targets, isTerseLabel(label)),
              closed ? "closed" : "still open");
}

Task<void> OpenerPresses::learnSelfPlacing(StrategyResult result, std::optional<Rect> itemFrame,
                                           const OpenAttempt& attempt) {
    // Learning runs only where the restriction service is used, and not for a right click, a
    // fallen-back placement, Spotlight, a cancelled attempt, a closed open or an unknown item
    // frame.
    const bool appliesHere = flags_.usesRestrictionService();
    const std::optional<std::string> systemID =
        services_.systemItemID ? services_.systemItemID(attempt.item) : std::nullopt;
    // Cancellation is read before spawning; once spawned, the judgement ignores later
    // cancellation.
    const bool cancelled = co_await isCancelled();
    const bool opened =
        result.kind == StrategyResult::Kind::opened && result.evidence && !result.evidence->didClose;
    if (!appliesHere || attempt.action == OpenAction::secondary || attempt.placementFellBack ||
        systemID == kSpotlight || cancelled || !opened || !itemFrame) {
        co_return;
    }
    // The judgement outlives the open: a newer open does not cancel it, and it keeps no opener.
    spawn(judgeSelfPlacing(services_.sessions, services_.strategies, services_.currentDisplays,
                           *result.evidence, *itemFrame, attempt.item.owner.bundleID.value_or("")));
}

}  // namespace ombrix
