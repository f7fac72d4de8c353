// A click posted at a revealed icon the way the person would click it, and what it opened.
//
// The click runs in a task of its own that nobody cancels: once the press is down its release must
// follow. The evidence wait starts the moment that task is asked for, so the click and the wait overlap
// and the wait counts from the request to click, not from the moment the click was posted.
#include <algorithm>
#include <utility>

#include "opening/item_opener.h"
#include "opening/opener_geometry.h"
#include "opening/opener_texts.h"
#include "platform/hid_state.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

using ClickKind = ItemOpener::StrategyResult::Kind;

// A display's menu bar strip counts this far above and below itself.
constexpr double kStripSlack = 1;
constexpr const char* kButtonHeld = "a mouse button is held";

// The answer of a detached click, handed to whoever waits for it.
struct ClickTask {
    std::optional<bool> posted;
    std::optional<Continuation<bool>> waiting;
};

Task<bool> awaitClick(std::shared_ptr<ClickTask> click) {
    if (click->posted) {
        co_return *click->posted;
    }
    co_return co_await withContinuation<bool>(
        [click](Continuation<bool> continuation) { click->waiting.emplace(std::move(continuation)); });
}

}  // namespace

Task<ItemOpener::StrategyResult> ItemOpener::clickAndAwaitEvidence(Attempt& attempt,
                                                                   std::shared_ptr<RevealLease> lease,
                                                                   ClickLocator locator, BarTest barTest) {
    if (!co_await click_->waitForButtonsUp()) {
        co_return co_await isCancelled() ? StrategyResult::of(ClickKind::cancelled)
                                         : StrategyResult::of(ClickKind::skipped, kButtonHeld);
    }
    const MenuBarItem item = attempt.item;
    const std::optional<std::string> path = OpenerPresses::appPath(item);
    const std::shared_ptr<MenuSessionMonitor> sessions = env_.sessions;
    auto [baseline, before] = co_await presses_->windowsBefore(item);
    if (co_await isCancelled()) {
        co_return StrategyResult::of(ClickKind::cancelled);
    }
    const std::optional<Rect> frame = co_await locator();
    if (!frame) {
        co_return co_await isCancelled()
            ? StrategyResult::of(ClickKind::cancelled)
            : StrategyResult::of(ClickKind::failed, "cannot tell which drawn icon to click");
    }
    const std::string frameText = OpenerTexts::frameText(*frame, attempt.isTerse());
    const Point centre = frame->center();
    const std::vector<MenuPlacement::Display> displays = env_.currentDisplays();
    const bool inStrip = std::any_of(displays.begin(), displays.end(), [&](const MenuPlacement::Display& d) {
        return d.bar.insetBy(0, -kStripSlack).contains(centre);
    });
    if (!inStrip) {
        co_return StrategyResult::of(ClickKind::failed,
                                     "the item's centre " + frameText + " is in no menu bar");
    }
    const bool barShown = co_await barTest(centre);
    if (!barShown || co_await isCancelled()) {
        co_return co_await isCancelled()
            ? StrategyResult::of(ClickKind::cancelled)
            : StrategyResult::of(ClickKind::skipped, "no menu bar is shown at the item");
    }
    // The person may have pressed a button while the bar was looked at.
    if (click_->isButtonPressed()) {
        co_return StrategyResult::of(ClickKind::skipped, kButtonHeld);
    }

    const Instant clickedAt = Runtime::current().clock().now();
    const auto button = static_cast<int32_t>(attempt.action == Action::secondary ? HIDMouseButton::right
                                                                                 : HIDMouseButton::left);
    auto click = std::make_shared<ClickTask>();
    spawn(click_->postClick(button, centre), [click](bool posted) {
        click->posted = posted;
        if (std::optional<Continuation<bool>> waiting = std::exchange(click->waiting, std::nullopt)) {
            waiting->resume(posted);
        }
    });
    std::optional<MenuSessionMonitor::Evidence> evidence =
        co_await sessions->waitForOpen(item.pid, item.owner.bundleID, path, std::move(baseline),
                                       kClickEvidenceWait, true, std::move(before), {}, false);
    const bool posted = co_await awaitClick(click);

    if (co_await isCancelled()) {
        co_return StrategyResult::of(ClickKind::cancelled);
    }
    if (!posted) {
        co_return StrategyResult::of(ClickKind::failed, "the click could not be posted");
    }
    if (!evidence) {
        co_return StrategyResult::of(ClickKind::failed,
                                     "nothing opened within " +
                                         std::to_string(roundedMilliseconds(kClickEvidenceWait)) +
                                         " ms of the click at " + frameText);
    }
    // A sign seen before the click (another app's menu that began meanwhile) counts as at once.
    log_.info("open {}: revealThenClick saw it {} ms after the click at {}: {}", attempt.label,
              roundedMilliseconds(std::max(evidence->openedAt - clickedAt, Duration{0})), frameText,
              OpenerTexts::evidenceNote(*evidence, OpenerPresses::isTerseLabel(attempt.label)));
    StrategyResult result = StrategyResult::of(ClickKind::opened);
    result.evidence = std::move(evidence);
    result.by = OpenStrategy::revealThenClick;
    result.lease = std::move(lease);
    co_return result;
}

}  // namespace ombrix
