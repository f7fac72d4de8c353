// Whether a hidden icon is drawn once it may show, on macOS 27: the reveal for a placement and its short
// draw wait, since when an icon counts as drawn, and retiring an icon that a reveal did not draw and the
// catalog no longer lists, so that the strategies after it do not try it again.
#include <utility>

#include "opening/item_opener.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

std::shared_ptr<RevealLease> ItemOpener::appLease(const MenuBarItem& item, bool isQuiet, bool isUnnamed,
                                                  const std::string& label) const {
    RevealLease::Reveal reveal;
    reveal.bundleIDs = requests_.hiding->hiddenKeys(item.owner);
    reveal.isUnnamed = isUnnamed;
    // The lease writes the "revealing" line itself.
    return tracked(std::make_shared<RevealLease>(requests_.hiding, std::move(reveal), label, log_, isQuiet,
                                                 kAloneLease));
}

Task<ItemOpener::Placement> ItemOpener::revealForPlacement(Attempt& attempt) {
    std::shared_ptr<RevealLease> lease = appLease(attempt.item, false, true, attempt.label);
    const std::optional<FoundFrames> drawn = co_await reads_->waitUntilDrawn(attempt.item, kAloneDrawWait);
    const bool cancelled = co_await isCancelled();
    if (drawn && !cancelled) {
        lease->setDrawnAt(drawnSince(drawn->atOnce, attempt.item));
        co_return Placement{Placement::Kind::placed, std::move(lease)};
    }
    lease->end(cancelled ? "cancelled" : "not drawn after its lease");
    attempt.placementFellBack = true;
    co_return Placement{cancelled ? Placement::Kind::cancelled : Placement::Kind::notPlaced, nullptr};
}

Instant ItemOpener::drawnSince(bool alreadyDrawn, const MenuBarItem& item) const {
    const Instant now = Runtime::current().clock().now();
    if (!alreadyDrawn) {
        return now;
    }
    // Drawn before the wait began: since the pictures first saw it, when they know.
    if (requests_.firstSeenDrawn) {
        if (std::optional<Instant> seen = requests_.firstSeenDrawn(item.id)) {
            return *seen;
        }
    }
    return now - kDrawnBefore;
}

std::string ItemOpener::freshFrameNote(Duration after) {
    return "its frame fresh after " + std::to_string(roundedMilliseconds(after)) + " ms";
}

Task<void> ItemOpener::retireIfUnlisted(Attempt& attempt) {
    if (!usesRestrictionService() || attempt.revealsEverything || co_await isCancelled()) {
        co_return;
    }
    for (const MenuBarItem& listed : requests_.catalog->snapshot().items) {
        if (listed.id == attempt.item.id) {
            co_return;
        }
    }
    requests_.catalog->noteUndrawnUnlisted(attempt.item.pid);
    attempt.isRetiredUnlisted = true;
}

}  // namespace ombrix
