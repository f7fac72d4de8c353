// The kit an opener hands its strategies, and the steps more than one strategy takes: the app's reveal,
// the draw wait after it, which proves an icon macOS lists but never draws (macOS 27), since when an icon
// counts as drawn, and a click posted at a revealed icon the way the person would click it.
//
// An icon is proven undrawn only when the reveal demonstrably worked: another hidden icon was drawn
// meanwhile and this one was not. An icon seen drawn forgets its app's records at once.
//
// The posted click runs in a task of its own that nobody cancels: once the press is down its release must
// follow. The evidence wait starts the moment that task is asked for, so the click and the wait overlap
// and the wait counts from the request to click, not from the moment the click was posted.
#include "opening/strategy_kit.h"

#include <algorithm>
#include <utility>

#include "opening/opener_geometry.h"
#include "opening/opener_texts.h"
#include "platform/hid_state.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/task_result.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

using ClickKind = StrategyResult::Kind;

// A display's menu bar strip counts this far above and below itself.
constexpr double kStripSlack = 1;
constexpr const char* kButtonHeld = "a mouse button is held";

}  // namespace

bool isDrawnStateUnsettled(const MenuBarItem& item, HidingController* hiding, const MenuBarCatalog* catalog) {
    if (!hiding || !catalog || !item.owner.bundleID) {
        return false;
    }
    const MenuBarSnapshot& snapshot = catalog->snapshot();
    if (!hiding->isQuiet(snapshot.drawnStateReadAt.value_or(snapshot.takenAt))) {
        return false;
    }
    const std::string owner = unicode::lowercased(*item.owner.bundleID);
    for (const std::string& key : hiding->hiddenOwnerKeys()) {
        if (unicode::lowercased(key) == owner) {
            return true;
        }
    }
    return false;
}

std::string openerLaunchIdentifier(const std::shared_ptr<ProgramContext>& program) {
    return program ? program->launchID() : std::string();
}

OpenerStrategyBase::OpenerStrategyBase(StrategyKit kit)
    : kit_(std::move(kit)), services_(kit_.services), log_(std::string(kLogSubsystem), "open") {}

bool OpenerStrategyBase::isLive() const {
    return !kit_.reads.expired() && !kit_.presses.expired() && !kit_.click.expired();
}

bool OpenerStrategyBase::isDrawnStateUnsettled(const MenuBarItem& item) const {
    return ombrix::isDrawnStateUnsettled(item, services_.hiding.get(), services_.catalog.get());
}

std::shared_ptr<RevealLease> OpenerStrategyBase::tracked(std::shared_ptr<RevealLease> lease) const {
    return kit_.leases ? kit_.leases->track(std::move(lease)) : lease;
}

bool OpenerStrategyBase::clicksHiddenIcons() const {
    return services_.preferences && services_.preferences->clicksHiddenIcons();
}

std::shared_ptr<RevealLease> OpenerStrategyBase::revealApp(const OpenAttempt& attempt, Duration duration) {
    RevealLease::Reveal reveal;
    if (services_.hiding) {
        reveal.bundleIDs = services_.hiding->hiddenKeys(attempt.item.owner);
    }
    reveal.showsEverything = attempt.revealsEverything;
    reveal.isUnnamed = attempt.unitOpen;
    // The lease writes the "revealing" line itself.
    return tracked(std::make_shared<RevealLease>(services_.hiding, std::move(reveal), attempt.label, log_,
                                                 attempt.quiet, duration));
}

Instant OpenerStrategyBase::drawnSince(bool alreadyDrawn, const MenuBarItem& item) const {
    const Instant now = Runtime::current().clock().now();
    if (!alreadyDrawn) {
        return now;
    }
    // Drawn before the wait began: since the pictures first saw it, when they know.
    if (services_.firstSeenDrawn) {
        if (std::optional<Instant> seen = services_.firstSeenDrawn(item.id)) {
            return *seen;
        }
    }
    return now - kDrawnBefore;
}

Task<void> OpenerStrategyBase::retireIfUnlisted(OpenAttempt& attempt) {
    if (!usesRestrictionService() || attempt.revealsEverything || co_await isCancelled()) {
        co_return;
    }
    for (const MenuBarItem& listed : services_.catalog->snapshot().items) {
        if (listed.id == attempt.item.id) {
            co_return;
        }
    }
    services_.catalog->noteUndrawnUnlisted(attempt.item.pid);
    attempt.isRetiredUnlisted = true;
}

Task<std::optional<OpenerReads::FoundFrames>> OpenerStrategyBase::waitUntilDrawnAfterReveal(
    OpenAttempt& attempt) {
    if (!attempt.undrawnApplies) {
        co_return co_await reads()->waitUntilDrawn(attempt.item, kDrawAfterReveal);
    }
    const DrawingWatch watch = co_await reads()->watchDrawing(attempt.item, attempt.otherHiddenPIDs);
    const std::string bundleID = attempt.item.owner.bundleID.value_or("");
    if (watch.frames) {
        if (!bundleID.empty() && services_.strategies) {
            services_.strategies->forgetUndrawn(unicode::lowercased(bundleID));
        }
        co_return FoundFrames{*watch.frames, watch.atOnce, watch.waited};
    }
    // Without another icon drawn nothing shows that the reveal took effect at all.
    if (watch.othersDrew && !co_await isCancelled()) {
        attempt.isProvenUndrawn = true;
        if (services_.strategies) {
            services_.strategies->noteUndrawn(bundleID, attempt.item.pid, attempt.screens,
                                              openerLaunchIdentifier(services_.program),
                                              Runtime::current().clock().date());
        }
        log_.info("open {}: not drawn {} ms after another hidden icon was, with everything shown",
                  attempt.label, roundedMilliseconds(OpenerReads::kWatchAfterOthers));
    }
    co_return std::nullopt;
}

Task<StrategyResult> OpenerStrategyBase::clickAndAwaitEvidence(OpenAttempt& attempt,
                                                               std::shared_ptr<RevealLease> lease,
                                                               ClickLocator locator, BarTest barTest) {
    if (!co_await click()->waitForButtonsUp()) {
        co_return co_await isCancelled() ? StrategyResult::of(ClickKind::cancelled)
                                         : StrategyResult::of(ClickKind::skipped, kButtonHeld);
    }
    const MenuBarItem item = attempt.item;
    const std::optional<std::string> path = OpenerPresses::appPath(item);
    const std::shared_ptr<MenuSessionMonitor> sessions = services_.sessions;
    auto [baseline, before] = co_await presses()->windowsBefore(item);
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
    const std::vector<MenuPlacement::Display> displays = services_.currentDisplays();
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
    if (click()->isButtonPressed()) {
        co_return StrategyResult::of(ClickKind::skipped, kButtonHeld);
    }

    const Instant clickedAt = Runtime::current().clock().now();
    const auto button = static_cast<int32_t>(attempt.action == OpenAction::secondary ? HIDMouseButton::right
                                                                                     : HIDMouseButton::left);
    TaskResult<bool> clicking = spawnForResult(click()->postClick(button, centre));
    std::optional<MenuSessionMonitor::Evidence> evidence =
        co_await sessions->waitForOpen(item.pid, item.owner.bundleID, path, std::move(baseline),
                                       kClickEvidenceWait, true, std::move(before), {}, false);
    // A click destroyed before it answered (its runtime went away) posted nothing.
    const bool posted = (co_await std::move(clicking).untilFinished()).value_or(false);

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
