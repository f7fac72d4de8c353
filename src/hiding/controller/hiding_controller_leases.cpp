// Leases and peeks: time-bounded permissions for hidden icons to show, and the one hidden icon brought
// beside the chevron through the divider. Every lease ends by its holder or at its expiry, at most
// `kMaxLeaseDuration` after it was granted.
#include <algorithm>

#include "hiding/controller/hiding_controller.h"
#include "hiding/peek_capability.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// Turns time-bounded grants into leases kept in the lease book and asks for a reconcile pass after
// each grant or end. Grants that show everything can release an engaged mechanism at once. A peek
// lease is attached to a single `peek_` record, which may be shared by several leases for the same
// key. `runPeek` drives the mechanism's peek capability for that record, and `finishPeek` stores
// the outcome. When a peek's last lease ends, by its holder or at expiry, a landed icon is put
// into `peeksReturning_` (and `quietReturning_` for quiet peeks) for later passes to send back.
std::string_view tierText(PeekTier tier) {
    switch (tier) {
        case PeekTier::narrowing:
            return "narrowing";
        case PeekTier::direct:
            return "direct move";
        case PeekTier::collapse:
            return "brief collapse";
        case PeekTier::alreadyShown:
            return "already beside the chevron";
    }
    // Reached only if `tier` holds a value outside the four enumerators; the caller's message then
    // ends without a tier name.
    return "";
}

// A pass asked only to show peeks needs no further pass once the peek is done.
bool asksOnlyForPeeks(const std::string& reasons) {
    // Reasons are joined by ", ". "a, b" splits into "a" and "b", and empty parts are skipped. For
    // an empty string, the single empty part is skipped, so it counts as peek-only.
    size_t start = 0;
    while (start <= reasons.size()) {
        size_t end = reasons.find(", ", start);
        if (end == std::string::npos) {
            end = reasons.size();
        }
        const std::string part = reasons.substr(start, end - start);
        if (!part.empty() && std::find(std::begin(HidingController::kPeekOnlyReasons),
                                       std::end(HidingController::kPeekOnlyReasons),
                                       part) == std::end(HidingController::kPeekOnlyReasons)) {
            return false;
        }
        // Skips the two-character separator. After the last part `start` is past the size, which
        // ends the loop.
        start = end + 2;
    }
    return true;
}

}  // namespace

// ---- Grants

UUID HidingController::showEverythingTemporarily(bool quiet, bool takesNoPicture, Duration duration) {
    Lease lease;
    lease.showsEverything = true;
    lease.isQuiet = quiet;
    lease.takesNoPicture = takesNoPicture;
    const UUID id = grantShowingEverything(std::move(lease), duration);
    requestReconcile(quiet ? "a notification" : "temporarily show everything");
    return id;
}

UUID HidingController::allowTemporarily(std::set<std::string> bundleIDs, std::set<int> systemItems,
                                        bool quiet, bool unnamed, Duration duration) {
    // A mechanism that moves icons cannot show single apps: the grant shows everything.
    if (services_.mechanism->movesIcons()) {
        // The bundle IDs and system items are dropped, and no picture skipping is asked for.
        return showEverythingTemporarily(quiet, false, duration);
    }
    // Built before the sets are moved into the lease below.
    const std::string reason = LeaseBook::allowReason(bundleIDs, systemItems, quiet, unnamed);
    Lease lease;
    lease.bundleIDs = std::move(bundleIDs);
    lease.systemItems = std::move(systemItems);
    lease.isQuiet = quiet;
    const UUID id = leases_->grant(std::move(lease), duration);
    requestReconcile(reason);
    return id;
}

UUID HidingController::beginClockLease(Duration duration) {
    Lease lease;
    lease.showsEverything = true;
    lease.takesNoPicture = true;
    const UUID id = grantShowingEverything(std::move(lease), duration);
    requestReconcile("the clock opens Notification Center");
    return id;
}

std::optional<UUID> HidingController::grantLease(const std::string& key, Duration duration, bool quiet) {
    // A peek needs a moving mechanism and a started controller. It is also refused while
    // everything is already shown or while the controller cannot reveal.
    if (!services_.mechanism->movesIcons() || !isStarted_ || !canRevealWithLease()) {
        return std::nullopt;
    }
    Lease lease;
    lease.isQuiet = quiet;
    lease.peekKey = key;
    const UUID id = leases_->grant(std::move(lease), duration);
    // A peek already under way for this key takes up the quiet flag, because `runPeek` reads
    // `runningPeekQuiet_` only after its await.
    if (quiet && runningPeekKey_ == key) {
        runningPeekQuiet_ = true;
    }
    // A peek for this key that is pending or landed gains this lease, and it stays until every one
    // of its leases has ended. Turning quiet while it is still pending forbids reusing an icon
    // still standing.
    if (peek_ && peek_->key == key && (!peek_->result || peek_->result->kind == PeekResult::Kind::landed)) {
        peek_->leases.insert(id);
        if (quiet) {
            peek_->isQuiet = true;
            if (!peek_->result) {
                peek_->reusesReturning = false;
            }
        }
        return id;
    }
    // Reached for another key, or for this key after a refusal. A landed icon from the old peek is
    // sent back before the record is replaced.
    if (peek_ && peek_->result && peek_->result->kind == PeekResult::Kind::landed) {
        returnPeekedIcon(peek_->key, peek_->isQuiet);
    }
    // A quiet peek never uses an icon still standing from an earlier peek: it must land afresh.
    const bool reuses = !quiet && peeksReturning_.contains(key) && !quietReturning_.contains(key);
    // Leases of a replaced peek stay in the lease book. When they end, `releasePeekLease` finds
    // them absent from `peek_` and lets the end go on.
    peek_ = Peek{key, {id}, std::nullopt, quiet, reuses};
    requestReconcile(quiet ? "a notification" : "a peek");
    return id;
}

UUID HidingController::grantShowingEverything(Lease lease, Duration duration) {
    const UUID id = leases_->grant(std::move(lease), duration);
    // Every icon shows at once, without waiting for the apply under way to finish.
    if (services_.mechanism->movesIcons() && isApplying_ && services_.mechanism->isEngaged()) {
        services_.mechanism->release(ReleaseReason::nothingToHide);
    }
    return id;
}

// ---- Ends

void HidingController::noteLeaseEnded(const Lease& lease) {
    if (lease.isQuiet) {
        quietPassPending_ = true;
        ++quietEnds_;
        // Only bundle IDs are recorded; a peek key or system items of a quiet lease are not.
        quietEndedKeys_.insert(lease.bundleIDs.begin(), lease.bundleIDs.end());
    }
    if (lease.takesNoPicture) {
        skipsPictureBeforeHiding_ = true;
    }
}

void HidingController::endLease(const UUID& id) {
    const std::optional<Lease> lease = leases_->end(id);
    if (!lease) {
        return;
    }
    noteLeaseEnded(*lease);
    // While other leases still hold the peek, the end stops here: no user change is noted and no
    // pass is requested.
    if (lease->peekKey && !releasePeekLease(id)) {
        return;
    }
    if (!peeksReturning_.empty()) {
        noteUserChange("an icon a peek showed goes back");
    }
    if (lease->showsEverything) {
        noteUserChange("a reveal ended");
    }
    requestReconcile(LeaseBook::endReason(*lease));
}

bool HidingController::releasePeekLease(const UUID& id) {
    // True when no current peek owns this lease, so the caller carries on with the normal end.
    if (!peek_ || !peek_->leases.contains(id)) {
        return true;
    }
    peek_->leases.erase(id);
    if (!peek_->leases.empty()) {
        return false;
    }
    // `peek_` is cleared before the icon is sent back, so a later `grantLease` starts a fresh
    // peek.
    const Peek ended = *peek_;
    peek_.reset();
    if (ended.result && ended.result->kind == PeekResult::Kind::landed) {
        returnPeekedIcon(ended.key, ended.isQuiet);
    }
    return true;
}

void HidingController::returnPeekedIcon(const std::string& key, bool quiet) {
    // `grantLease` reads these sets to decide reuse, and a landing in `finishPeek` clears this key
    // from both.
    peeksReturning_.insert(key);
    if (quiet) {
        quietReturning_.insert(key);
    }
    noteUserChange("a peek ended");
    needsReconcile_ = true;
}

bool HidingController::pruneExpiredLeases() {
    const std::vector<LeaseBook::Ended> ended = leases_->pruneExpired();
    // Unlike `endLease`, nothing here requests a pass; the return value tells whether any lease
    // expired.
    leasesExpired(ended);
    return !ended.empty();
}

void HidingController::leasesExpired(const std::vector<LeaseBook::Ended>& ended) {
    for (const LeaseBook::Ended& one : ended) {
        noteLeaseEnded(one.lease);
        if (one.lease.peekKey) {
            releasePeekLease(one.id);
        }
    }
}

// ---- Reads

bool HidingController::canRevealWithLease() const {
    if (!services_.mechanism->movesIcons() || leases_->showsEverything()) {
        return false;
    }
    // Any state other than inactive allows a reveal.
    const State& current = state_.peek();
    if (current.kind != State::Kind::inactive) {
        return true;
    }
    // An inactive controller allows one only when it paused because nothing was hidden and the
    // mechanism reports no availability problem.
    return current.reason.kind == PauseReason::Kind::nothingToHide &&
           !services_.mechanism->availabilityProblem().has_value();
}

bool HidingController::isQuiet(Date at) const {
    // Quiet holds while a quiet pass is pending, while any quiet lease is live, or until the
    // settle time passes.
    return quietPassPending_ || leases_->hasQuietLeaseNow() || (quietSettledAt_ && at < *quietSettledAt_);
}

// ---- The peek

Task<bool> HidingController::runPeek(std::weak_ptr<HidingController> weak, std::string key,
                                     HidingTarget target, std::string reasons) {
    std::shared_ptr<HidingMechanism> mechanism;
    if (const std::shared_ptr<HidingController> self = weak.lock()) {
        // With no peek record the run counts as quiet.
        const bool pendingQuiet = self->peek_ ? self->peek_->isQuiet : true;
        // A refusal here reports `leftShown` false, so no icon is sent back for it.
        if (self->state_.peek().kind != State::Kind::active || !self->services_.mechanism->holds(target)) {
            self->finishPeek(key, PeekResult::refused("what is hidden is about to change"), false,
                             pendingQuiet);
            co_return false;
        }
        // The running key lets a quiet grant arrive during the await. `isApplying_` lets a
        // show-everything grant release the mechanism during the peek.
        self->runningPeekKey_ = key;
        self->runningPeekQuiet_ = pendingQuiet;
        self->isApplying_ = true;
        // A strong copy of the mechanism keeps the await valid even if the controller is destroyed
        // meanwhile.
        mechanism = self->services_.mechanism;
    } else {
        co_return false;
    }
    // Not in a conditional expression: the compiler mishandles the temporaries of an await there.
    PeekOutcome outcome = PeekOutcome::refused("the divider cannot show icons beside the chevron", false);
    if (PeekCapability* peek = mechanism->peekCapability()) {
        outcome = co_await peek->peek(key, std::move(target));
    }
    // The controller may have gone during the await, so it is locked again.
    const std::shared_ptr<HidingController> self = weak.lock();
    if (!self) {
        // Nothing is left to go on with: the pass ends here.
        co_return true;
    }
    self->isApplying_ = false;
    self->runningPeekKey_.reset();
    // Read only now, so a quiet grant made during the await is honoured.
    const bool quiet = self->runningPeekQuiet_;
    if (outcome.isLanded() && outcome.landing) {
        self->noteEvent("showed a hidden icon beside the chevron by " +
                        std::string(tierText(outcome.landing->tier)));
        self->finishPeek(key, PeekResult::landedAt(*outcome.landing), true, quiet);
    } else {
        self->noteEvent("a hidden icon could not be shown beside the chevron: " + outcome.reason);
        self->finishPeek(key, PeekResult::refused(outcome.reason), outcome.leftShown, quiet);
    }
    // Another pass is marked only when no pause happened and the reasons include something beyond
    // peek-only ones.
    if (!self->pauseIfNeeded() && !asksOnlyForPeeks(reasons)) {
        self->needsReconcile_ = true;
    }
    co_return true;
}

void HidingController::finishPeek(const std::string& key, const PeekResult& result, bool leftShown,
                                  bool quiet) {
    // True only for the current peek of this key that has no result yet.
    const bool pendingHere = peek_ && peek_->key == key && !peek_->result;
    if (result.kind == PeekResult::Kind::landed && result.landing &&
        result.landing->tier == PeekTier::alreadyShown && quiet) {
        // It stands there only because an earlier peek left it: it goes back first, then lands afresh.
        peeksReturning_.insert(key);
        quietReturning_.insert(key);
        noteUserChange("a peek ended");
        needsReconcile_ = true;
        if (pendingHere) {
            peek_->reusesReturning = false;
        }
        return;
    }
    if (pendingHere) {
        const bool reuses = peek_->reusesReturning;
        peek_->result = result;
        // A fresh landing means the icon no longer needs to go back. A refusal sends it back if it
        // was left shown, or if the peek meant to reuse a standing icon.
        if (result.kind == PeekResult::Kind::landed) {
            peeksReturning_.erase(key);
            quietReturning_.erase(key);
        } else if (leftShown || reuses) {
            returnPeekedIcon(key, quiet);
        }
        return;
    }
    // The peek was replaced or ended during the run, so only an icon left showing needs sending
    // back.
    if (leftShown) {
        returnPeekedIcon(key, quiet);
    }
}

}  // namespace ombrix
