// Pressing an icon through Accessibility and waiting for what it opened.
//
// The press runs on a thread of its own and nobody waits for it: an app busy in its press handler may
// return long after its menu is open, and the evidence wait must start at the press, not when the call
// returns. The call's error decides nothing; the evidence alone does.
#include <algorithm>
#include <memory>
#include <utility>

#include "opening/item_opener.h"
#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

using Evidence = MenuSessionMonitor::Evidence;

ItemOpener::StrategyResult failedWith(std::string reason) {
    ItemOpener::StrategyResult result;
    result.kind = ItemOpener::StrategyResult::Kind::failed;
    result.reason = std::move(reason);
    return result;
}

ItemOpener::StrategyResult cancelledResult() {
    return ItemOpener::StrategyResult{};
}

}  // namespace

std::optional<std::string> ItemOpener::actionName(Action action, const std::vector<std::string>& offered) {
    auto offers = [&](const char* name) {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    };
    if (action == Action::secondary) {
        return offers(AXAction::showMenu) ? std::optional<std::string>(AXAction::showMenu) : std::nullopt;
    }
    // An element that lists no actions at all still answers a press.
    if (offered.empty() || offers(AXAction::press)) {
        return std::string(AXAction::press);
    }
    return std::nullopt;
}

std::optional<std::string> ItemOpener::appPath(const MenuBarItem& item) {
    return item.owner.parentPath ? item.owner.parentPath : item.owner.bundlePath;
}

bool ItemOpener::isTerseLabel(const std::string& label) {
    return label == kQuietLabel || label == kSystemItemLabel;
}

void ItemOpener::performAction(const std::string& action, const AXElement& element, const std::string& label,
                               const Logger& log) {
    Clock& clock = Runtime::current().clock();
    const Instant before = clock.now();
    const AXError error = element.accessibility()->performAction(element.raw(), action);
    const Instant after = clock.now();
    log.debug("open {}: {} returned {} after {} ms", label, action, static_cast<int>(error),
              roundedMilliseconds(after - before));
}

void ItemOpener::pressDetached(std::string action, AXElement element, std::string label) const {
    // One queue per press, kept by its own job until the press returns, so a press that blocks holds up
    // no read and no later press.
    auto queue = std::make_shared<SerialQueue>(kPressQueue);
    queue->async([queue, action = std::move(action), element = std::move(element), label = std::move(label),
                  log = log_]() mutable {
        Runtime::current().runApart([&] { performAction(action, element, label, log); });
        queue.reset();
    });
}

Task<ItemOpener::StrategyResult> ItemOpener::pressAndAwaitEvidence(LiveItem live, std::string action,
                                                                   OpenStrategy strategy, Duration within,
                                                                   std::shared_ptr<RevealLease> lease,
                                                                   Attempt& attempt) {
    const MenuBarItem item = attempt.item;
    const std::optional<std::string> path = appPath(item);
    const std::shared_ptr<MenuSessionMonitor> sessions = env_.sessions;
    auto [baseline, before] = co_await windowsBefore(item);
    if (co_await isCancelled()) {
        co_return cancelledResult();
    }
    const Instant pressedAt = Runtime::current().clock().now();
    pressDetached(action, live.element, attempt.label);
    std::optional<Evidence> evidence = co_await sessions->waitForOpen(
        item.pid, item.owner.bundleID, path, baseline, within, true, std::move(before), {}, false);
    if (co_await isCancelled()) {
        co_return cancelledResult();
    }
    if (!evidence) {
        attempt.unansweredPress = UnansweredPress{strategy, std::move(baseline), pressedAt};
        co_return failedWith("nothing opened within " + std::to_string(roundedMilliseconds(within)) +
                             " ms of " + action);
    }
    // A sign seen before the press (another app's menu that began meanwhile) counts as at once.
    const int64_t ms = roundedMilliseconds(std::max(evidence->openedAt - pressedAt, Duration{0}));
    if (std::optional<std::string> reason = co_await checkPlacement(*evidence, attempt)) {
        co_return failedWith("opened " + std::to_string(ms) + " ms after " + action + ", but " + *reason);
    }
    log_.info("open {}: {} saw the menu {} ms after {}: {}", attempt.label, rawValue(strategy), ms, action,
              OpenerTexts::evidenceNote(*evidence, isTerseLabel(attempt.label)));
    StrategyResult result;
    result.kind = StrategyResult::Kind::opened;
    result.evidence = std::move(evidence);
    result.by = strategy;
    result.lease = std::move(lease);
    co_return result;
}

Task<std::optional<ItemOpener::StrategyResult>> ItemOpener::pressRevealed(
    Attempt& attempt, std::shared_ptr<RevealLease> lease) {
    attempt.openedInHiddenZone = false;
    attempt.openedAwayFromPeek = false;
    std::optional<LiveItem> live = co_await reads_->liveItem(attempt.item);
    if (!live) {
        if (co_await isCancelled()) {
            co_return cancelledResult();
        }
        co_return failedWith("the app lists no such status item");
    }
    std::optional<std::string> action = actionName(attempt.action, live->actions);
    if (!action) {
        co_return std::nullopt;
    }
    // The lease travels on with what opened, so the icon stays revealed under its menu.
    co_return co_await pressAndAwaitEvidence(std::move(*live), std::move(*action),
                                             OpenStrategy::revealThenClick, kEvidenceWait, std::move(lease),
                                             attempt);
}

}  // namespace ombrix
