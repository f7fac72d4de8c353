// Where what a press opened landed, Escape for a menu the person cannot use, and learning which apps
// place their menus at their icons themselves.
//
// A hidden icon pressed where it sits may open its menu off the screen beside the other hidden icons,
// far from the menu bar, or away from the icon shown beside the chevron. Such a menu does not count as
// opened; most are closed with Escape posted to the processes that own them, so that the next strategy
// starts clean. Escape carries no event tag of the program's: to the app it is the person's key.
#include <fmt/format.h>

#include <memory>
#include <utility>

#include "opening/describe_pids.h"
#include "opening/item_opener.h"
#include "opening/opener_texts.h"
#include "platform/hid_state.h"

namespace ombrix {

namespace {

using Evidence = MenuSessionMonitor::Evidence;
using Verdict = MenuPlacement::Verdict;

constexpr const char* kSpotlight = "system:spotlight";

// The menu reaches toward the icon beside the chevron: its right edge lies no further than the reach
// left of the icon's left edge.
bool reachesPeek(const Verdict& verdict, const Rect& frame, const std::optional<Rect>& peek) {
    return verdict.kind == Verdict::Kind::awayFromItem && peek &&
           frame.maxX() >= peek->minX() - ItemOpener::kPeekReach;
}

bool accepts(const Verdict& verdict, const Rect& frame, const std::optional<Rect>& peek) {
    return verdict.kind == Verdict::Kind::atItem || reachesPeek(verdict, frame, peek);
}

// Settles the case where the learning task judges a frame.
std::optional<bool> selfPlacingVerdict(const Verdict& verdict, bool isNormalWindow) {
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

Task<void> judgeSelfPlacing(std::shared_ptr<MenuSessionMonitor> sessions,
                            std::weak_ptr<OpenStrategyStore> store,
                            std::function<std::vector<MenuPlacement::Display>()> displays, Evidence evidence,
                            Rect itemFrame, std::string bundleID) {
    // Cancelled or not, the judgement goes on: it only notes what it sees.
    co_await sleepFor(ItemOpener::kSelfPlacingDelay);
    std::optional<Rect> menu = evidence.frame;
    if (!evidence.windowIDs.empty()) {
        if (std::optional<Rect> now = co_await sessions->largestVisibleFrame(evidence.windowIDs)) {
            menu = now;
        }
    }
    const std::shared_ptr<OpenStrategyStore> strategies = store.lock();
    if (!strategies || !menu || itemFrame.isNull() || itemFrame.isEmpty()) {
        co_return;
    }
    const Verdict verdict = MenuPlacement::verdict(
        *menu, itemFrame, displays ? displays() : std::vector<MenuPlacement::Display>{});
    if (std::optional<bool> placedAtIcon = selfPlacingVerdict(verdict, evidence.isNormalWindow)) {
        strategies->setSelfPlacing(*placedAtIcon, bundleID);
    }
}

}  // namespace

std::string ItemOpener::verdictText(const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::awayFromBar: {
            // A decimal with at least one digit after the point: 52.0, 52.5.
            std::string gap = fmt::format("{}", verdict.gap);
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
    return "atItem";
}

Task<std::optional<std::string>> ItemOpener::checkPlacement(Evidence evidence, Attempt& attempt) {
    if (!evidence.frame) {
        co_return std::nullopt;
    }
    const bool terse = isTerseLabel(attempt.label);
    const std::vector<MenuPlacement::Display> displays =
        env_.currentDisplays ? env_.currentDisplays() : std::vector<MenuPlacement::Display>{};
    Rect frame = *evidence.frame;
    const bool belowRestriction = env_.flags.usesSeparatorMechanism();
    if (belowRestriction && MenuPlacement::isLeftOfAllDisplays(frame, displays)) {
        attempt.openedInHiddenZone = true;
        std::string reason =
            "it opened off the screen, beside the hidden icons, at " + OpenerTexts::frameText(frame, terse);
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
        env_.systemItemID ? env_.systemItemID(attempt.item) : std::nullopt;
    if (systemID == kSpotlight) {
        co_return std::nullopt;
    }
    const std::optional<Rect> peek = attempt.peekFrame;
    Verdict verdict = MenuPlacement::verdict(frame, peek, displays);
    if (accepts(verdict, frame, peek)) {
        co_return std::nullopt;
    }
    // It may still be moving into place: watch it for a while. One that stands still where it is wrong
    // is judged as soon as two reads agree; one off every display only at the end.
    Clock& clock = Runtime::current().clock();
    const Instant deadline = clock.now() + kPlacementWatch;
    while (true) {
        const bool cancelled = co_await isCancelled();
        if (cancelled || clock.now() >= deadline) {
            break;
        }
        co_await sleepFor(kPlacementPoll);
        const std::optional<Rect> now = co_await env_.sessions->largestVisibleFrame(evidence.windowIDs);
        if (!now) {
            co_return "it opened at " + OpenerTexts::frameText(frame, terse) +
                ", not under a menu bar, and closed by itself";
        }
        const Verdict next = MenuPlacement::verdict(*now, peek, displays);
        if (accepts(next, *now, peek)) {
            co_return std::nullopt;
        }
        const bool standsStill = *now == frame && (next.kind == Verdict::Kind::awayFromBar ||
                                                   next.kind == Verdict::Kind::awayFromItem);
        frame = *now;
        verdict = next;
        if (standsStill) {
            break;
        }
    }
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    if (verdict.kind == Verdict::Kind::awayFromItem) {
        attempt.openedAwayFromPeek = true;
    }
    std::string reason =
        "it is misplaced (" + verdictText(verdict) + ", at " + OpenerTexts::frameText(frame, terse) + ")";
    co_await sendEscape(evidence, attempt.item.pid, attempt.label, reason);
    co_return reason;
}

Task<void> ItemOpener::sendEscape(Evidence closing, pid_t pid, std::string label, std::string reason) {
    std::set<pid_t> targets{pid};
    if (env_.running) {
        const RunningAppsMonitor::Table& apps = env_.running->apps();
        for (pid_t owner : closing.ownerPIDs) {
            auto app = apps.find(owner);
            // Never the program itself, and only apps: a process without a bundle has no menu to close.
            if (owner != env_.ownPID && app != apps.end() && app->second.bundleID &&
                !app->second.bundleID->empty()) {
                targets.insert(owner);
            }
        }
    }
    const std::shared_ptr<QuartzEvents> events = env_.quartzEvents;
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
    const bool closed = co_await env_.sessions->waitForClose(closing, kEscapeCloseWait);
    log_.info("open {}: {}; Escape sent to {}, {}", label, reason, describePIDs(targets, isTerseLabel(label)),
              closed ? "closed" : "still open");
}

Task<void> ItemOpener::learnSelfPlacing(StrategyResult result, std::optional<Rect> itemFrame,
                                        const Attempt& attempt) {
    const bool appliesHere = env_.flags.usesRestrictionService();
    const std::optional<std::string> systemID =
        env_.systemItemID ? env_.systemItemID(attempt.item) : std::nullopt;
    const bool cancelled = co_await isCancelled();
    const bool opened =
        result.kind == StrategyResult::Kind::opened && result.evidence && !result.evidence->didClose;
    if (!appliesHere || attempt.action == Action::secondary || attempt.placementFellBack ||
        systemID == kSpotlight || cancelled || !opened || !itemFrame) {
        co_return;
    }
    // The judgement outlives the open: a newer open does not cancel it, and it keeps no opener.
    spawn(judgeSelfPlacing(env_.sessions, env_.strategies, env_.currentDisplays, *result.evidence, *itemFrame,
                           attempt.item.owner.bundleID.value_or("")));
}

}  // namespace ombrix
