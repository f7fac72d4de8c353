// Asking for one hidden icon to stand beside the chevron for a moment.
//
// The opener moves nothing itself: it registers a lease with the icon's key as its peek key, and the
// hiding controller runs the peek and records its answer in its peek record. This side only waits for
// the chevron to hold its length (a pending change would move the landing place away), then reads the
// record between short sleeps.
#include <fmt/format.h>

#include "opening/item_opener.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

using PeekResult = HidingController::PeekResult;

// The lease ended meanwhile, or the record serves it no more; otherwise the record's answer (none while
// the peek is under way).
std::optional<PeekResult> peekResult(const HidingController& hiding, const RevealLease& lease) {
    if (!lease.id()) {
        return PeekResult::refused("the lease ended");
    }
    const std::optional<HidingController::Peek>& peek = hiding.peek();
    if (peek && peek->leases.contains(*lease.id())) {
        return peek->result;
    }
    return PeekResult::refused("the peek ended or another replaced it");
}

ItemOpener::PeekStep stepOf(ItemOpener::PeekStep::Kind kind) {
    ItemOpener::PeekStep step;
    step.kind = kind;
    return step;
}

constexpr const char* kNotShownReason = "not shown beside the chevron";

}  // namespace

Task<ItemOpener::PeekStep> ItemOpener::peekBesideChevron(Attempt& attempt) {
    using Kind = PeekStep::Kind;
    const std::shared_ptr<HidingController> hiding = requests_.hiding;
    if (!hiding || !hiding->canRevealWithLease()) {
        co_return stepOf(Kind::notPeeked);
    }
    Clock& clock = Runtime::current().clock();
    const Instant chevronDeadline = clock.now() + kChevronWait;
    while (env_.program->ownStatusItems().chevronLengthPending() && clock.now() < chevronDeadline) {
        co_await sleepFor(kChevronPoll);
        if (co_await isCancelled()) {
            co_return stepOf(Kind::cancelled);
        }
    }
    if (env_.program->ownStatusItems().chevronLengthPending()) {
        log_.info("open {}: the chevron's length is still to change; showing every hidden icon",
                  attempt.label);
        co_return stepOf(Kind::notPeeked);
    }

    const Instant asked = clock.now();
    auto lease = tracked(std::make_shared<RevealLease>(hiding, attempt.item.id, kRevealFor, attempt.label,
                                                       log_, attempt.quiet));
    if (!lease->isActive()) {
        // The lease's own line says that it was refused.
        co_return stepOf(Kind::notPeeked);
    }
    const Instant deadline = asked + kPeekWait;
    while (true) {
        if (co_await isCancelled()) {
            lease->end("the open was cancelled");
            co_return stepOf(Kind::cancelled);
        }
        const std::optional<PeekResult> result = peekResult(*hiding, *lease);
        if (!result) {
            if (clock.now() < deadline) {
                co_await sleepFor(kPeekPoll);
                continue;
            }
            lease->end("not beside the chevron in time");
            log_.info("open {}: not beside the chevron within {} ms; showing every hidden icon",
                      attempt.label, roundedMilliseconds(kPeekWait));
            co_return stepOf(Kind::notPeeked);
        }
        if (result->kind == PeekResult::Kind::refused || !result->landing) {
            lease->end(kNotShownReason);
            if (result->reason == kKeptOutOfBar) {
                log_.info("open {}: {}; pressing it where it is, nothing shown", attempt.label,
                          result->reason);
                co_return stepOf(Kind::notInBar);
            }
            log_.info("open {}: not shown beside the chevron ({}); showing every hidden icon", attempt.label,
                      result->reason);
            co_return stepOf(Kind::notPeeked);
        }
        const PeekLanding landing = *result->landing;
        attempt.peekFrame = landing.frame;
        const std::string others =
            landing.othersShownMilliseconds
                ? fmt::format(", the other hidden icons in view {} ms", *landing.othersShownMilliseconds)
                : std::string();
        log_.info("open {}: beside the chevron by {} {} ms after asking{}", attempt.label,
                  rawValue(landing.tier), roundedMilliseconds(landing.at - asked), others);
        PeekStep step = stepOf(Kind::peeked);
        step.lease = std::move(lease);
        step.landing = landing;
        co_return step;
    }
}

}  // namespace ombrix
