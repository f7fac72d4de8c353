// Menus that open after their press's evidence wait: some apps take longer than 600 ms. A later step of
// the open, or the end of the open, looks once more whether the last press that showed nothing opened
// something by now. Each press is looked at this way once: the look consumes it.
#include <algorithm>
#include <utility>

#include "opening/item_opener.h"
#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

using Evidence = MenuSessionMonitor::Evidence;

// What another app's menu-tracking begin alone proves: something opened then, with no window to show.
Evidence beginOnly(Instant began) {
    Evidence evidence;
    evidence.openedAt = began;
    evidence.openedByBegin = true;
    return evidence;
}

}  // namespace

Task<std::optional<ItemOpener::StrategyResult>> ItemOpener::lateOpen(Attempt& attempt,
                                                                     std::shared_ptr<RevealLease> lease) {
    if (!attempt.unansweredPress) {
        co_return std::nullopt;
    }
    const UnansweredPress press = std::move(*attempt.unansweredPress);
    attempt.unansweredPress.reset();
    const MenuBarItem item = attempt.item;
    const std::optional<Instant> began = env_.sessions->foreignMenuBegan(press.pressedAt);
    std::optional<Evidence> evidence = co_await env_.sessions->waitForOpen(
        item.pid, item.owner.bundleID, appPath(item), press.baseline, Duration{0}, true, {}, {}, false);
    if (evidence && began && *began < evidence->openedAt) {
        // The menu began tracking before its window showed: it opened then.
        evidence->openedAt = *began;
        evidence->openedByBegin = true;
    } else if (!evidence && began) {
        evidence = beginOnly(*began);
    }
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
        lease->extend(kLateOpenLease);
    }
    StrategyResult result;
    result.kind = StrategyResult::Kind::opened;
    result.evidence = std::move(evidence);
    result.by = press.strategy;
    result.lease = std::move(lease);
    co_return result;
}

Task<std::optional<ItemOpener::LateOpen>> ItemOpener::lateOpenWatch(Attempt& attempt, Duration within) {
    if (!attempt.unansweredPress) {
        co_return std::nullopt;
    }
    const UnansweredPress press = std::move(*attempt.unansweredPress);
    attempt.unansweredPress.reset();
    const MenuBarItem item = attempt.item;
    std::optional<Evidence> evidence = co_await env_.sessions->waitForOpen(
        item.pid, item.owner.bundleID, appPath(item), press.baseline, within, true, {}, {}, false);
    if (attempt.isProvenUndrawn) {
        // An icon macOS never draws cannot have opened a menu of its own: only the app's window, or its
        // window closing, shows that the press reached the app.
        if (evidence && !evidence->hasAppWindow && !evidence->didClose) {
            evidence.reset();
        }
    } else if (!evidence) {
        if (std::optional<Instant> began = env_.sessions->foreignMenuBegan(press.pressedAt)) {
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

}  // namespace ombrix
