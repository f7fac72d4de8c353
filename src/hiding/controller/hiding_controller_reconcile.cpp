// The reconcile pass: the one place that decides what must hide and hands it to the mechanism. It
// suspends at the peek, the wait for the program's own icon, the pictures taken before hiding and the
// apply; meanwhile inputs only queue reasons, so whatever a pass cannot finish is put back in the queue.
#include <algorithm>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/system_owner_bundle_ids.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

namespace {

// Unit ID that pictureItemKeys looks for among newly omitted units, before collecting the items
// owned by kSpotlightOwner27.
constexpr const char* kSpotlightUnitID = "system:spotlight";
// On macOS 27 Spotlight's icon belongs to this process.
constexpr const char* kSpotlightOwner27 = "com.apple.campo";

// Used for case-insensitive membership tests; IDs that differ only in case become one entry.
std::set<std::string> lowercasedSet(const std::set<std::string>& ids) {
    std::set<std::string> lowered;
    for (const std::string& id : ids) {
        lowered.insert(lowercased(id));
    }
    return lowered;
}

// Both inputs are std::set with the same ordering, which meets set_difference's need for sorted
// ranges. Example: {a, b, c} without {b} gives {a, c}.
std::set<std::string> difference(const std::set<std::string>& from, const std::set<std::string>& without) {
    std::set<std::string> rest;
    std::set_difference(from.begin(), from.end(), without.begin(), without.end(),
                        std::inserter(rest, rest.end()));
    return rest;
}

}  // namespace

// The synchronous start of a pass. It returns nullopt when the pass ends here: paused, waiting for
// Control Center, showing everything, or with nothing to hide. Otherwise it returns the target and
// the values handleOutcome later compares against.
std::optional<HidingController::PassPlan> HidingController::planPass(std::string reasons) {
    log_.debug("reconcile ({})", reasons);
    PassPlan plan;
    // Launched keys are taken and cleared for this pass; requeuePass puts them back if the pass
    // cannot finish.
    plan.launched = std::exchange(launchedHiddenKeys_, {});
    pruneExpiredLeases();
    const bool showsEverything = leases_->showsEverything();
    isShowingEverything_.setIfChanged(showsEverything);
    if (pauseIfNeeded()) {
        return std::nullopt;
    }
    // While Control Center is restarting, the pass ends and a settle timer is scheduled.
    // notedControlCenterRestart_ limits the log to one line per restart.
    if (controlCenterSettlesAt_) {
        if (now() < *controlCenterSettlesAt_) {
            if (!notedControlCenterRestart_) {
                noteEvent("Control Center is restarting: applies wait");
            }
            notedControlCenterRestart_ = true;
            scheduleControlCenterSettle(*controlCenterSettlesAt_);
            return std::nullopt;
        }
        controlCenterSettlesAt_.reset();
        notedControlCenterRestart_ = false;
    }
    const std::shared_ptr<HidingMechanism> mechanism = services_.mechanism;
    // A held target with no engaged mechanism means something else released the restriction.
    if (heldTarget_ && !mechanism->isEngaged()) {
        noteEvent("our restriction was released elsewhere");
        dropHeldTarget();
        activeSince_.reset();
    }
    if (showsEverything) {
        if (heldTarget_ || mechanism->isEngaged()) {
            noteEvent("showing everything for a while (" + reasons + "): releasing");
        }
        pause(PauseReason::nothingToHide());
        return std::nullopt;
    }

    const bool movesIcons = mechanism->movesIcons();
    const int64_t quietEndsAtStart = quietEnds_;
    plan.inputs = allowlistInputs();
    lastInputs_ = plan.inputs;
    HidingTarget target = HidingTarget::make(false, plan.inputs);
    target.undecidedBundleIDs = undecidedOwners();
    std::set<std::string> returning;
    // An icon-moving mechanism hides system items itself, taken from the tracker unless a removal
    // is latched in preferences. Other mechanisms get the omitted unit IDs instead.
    if (movesIcons) {
        target.systemItemsLatched = preferences_->systemItemRemoval().has_value();
        if (!target.systemItemsLatched) {
            target.hiddenUnitIDs = hiddenUnitIDsNow();
        }
        // A peek waiting for a result counts as runnable only when no other key is returning, the
        // state is active and the mechanism holds this target. Otherwise the person's change is
        // stamped so its moves wait only briefly.
        if (peek_ && !peek_->result) {
            returning = peeksReturning_;
            if (peek_->reusesReturning) {
                returning.erase(peek_->key);
            }
            const bool peekCanRun =
                returning.empty() && state_.peek().kind == State::Kind::active && mechanism->holds(target);
            // The peek waits for this apply: its moves should wait only briefly for a quiet bar.
            if (!requestedAt_ && !peekCanRun) {
                noteUserChange("a peek waits for hiding");
            }
        }
    } else {
        target.omittedUnitIDs =
            systemItemOmissions(preferences_->hiddenSystemItemIDs(), false, preferences_->osVersionFlags())
                .unitIDs;
    }

    // Captured before a stale stamp is reset below, so handleOutcome can tell whether a newer
    // request came in during the apply.
    const std::optional<Instant> requestedAtStart = requestedAt_;
    if (movesIcons) {
        const Instant at = now();
        // A stamp within kRequestedRecent gives the requested quiet rule. An older stamp, or one
        // later than now, is dropped and the rule becomes automatic.
        if (requestedAt_ && *requestedAt_ <= at && at - *requestedAt_ < kRequestedRecent) {
            target.quietRule = QuietRule::requested;
        } else {
            target.quietRule = QuietRule::automatic;
            requestedAt_.reset();
        }
    }

    if (target.hiddenBundleIDs.empty() && target.hiddenUnitIDs.empty()) {
        if (heldTarget_ || mechanism->isEngaged()) {
            noteEvent("nothing hidden is running or in the bar (" + reasons + "): releasing");
        }
        pause(PauseReason::nothingToHide());
        return std::nullopt;
    }

    // The peek runs in place of an apply only under the same three conditions checked above, since
    // then the mechanism already holds exactly this target.
    if (movesIcons && peek_ && !peek_->result && state_.peek().kind == State::Kind::active &&
        returning.empty() && mechanism->holds(target)) {
        plan.peekKey = peek_->key;
    }
    plan.pass.reasons = std::move(reasons);
    plan.pass.target = std::move(target);
    plan.pass.quietEndsAtStart = quietEndsAtStart;
    plan.pass.requestedAtStart = requestedAtStart;
    plan.pass.movesIcons = movesIcons;
    return plan;
}

// Returns false just once, the first time the own icon has not been seen drawn; didAwaitOwnIcon_
// ensures that later passes apply without waiting.
bool HidingController::prepareApply(PassPlan& plan) {
    HidingTarget& target = plan.pass.target;
    if (plan.pass.movesIcons) {
        // A landed peek's key goes into the target so the apply puts that icon back.
        if (peek_ && peek_->result && peek_->result->kind == PeekResult::Kind::landed) {
            target.peekedKeys = {peek_->key};
        }
        target.quietNotes = quietPassPending_ || leases_->hasQuietLeaseNow();
    }
    if (state_.peek().kind != State::Kind::active) {
        setState(State::applying());
    }
    if (!ownIconSeenDrawn_ && !didAwaitOwnIcon_) {
        didAwaitOwnIcon_ = true;
        return false;
    }
    return true;
}

// Lists only owners that are newly hidden: not in the last applied set, not just launched and not
// ending a quiet reveal, all compared in lowercase. Returns nullopt when there are no such owners
// and no item keys, or when pictures are off or skipped.
std::optional<HidingController::PictureRequest> HidingController::picturesBeforeApply(
    const PassPlan& plan) const {
    const std::shared_ptr<PicturesBeforeHiding> pictures = services_.pictures;
    if (!pictures || skipsPictureBeforeHiding_) {
        return std::nullopt;
    }
    const std::set<std::string> applied = lowercasedSet(appliedHidden_);
    const std::set<std::string> quietEnded = lowercasedSet(quietEndedKeys_);
    PictureRequest request{pictures, {}, pictureItemKeys(plan.pass.target, plan.launched)};
    for (const std::string& id : plan.pass.target.hiddenBundleIDs) {
        const std::string lower = lowercased(id);
        if (!applied.contains(lower) && !plan.launched.contains(lower) && !quietEnded.contains(lower)) {
            request.owners.insert(id);
        }
    }
    if (request.owners.empty() && request.itemKeys.empty()) {
        return std::nullopt;
    }
    return request;
}

Task<void> HidingController::reconcile(std::weak_ptr<HidingController> weak, std::string reasons) {
    // The controller is locked only between waits: a pass in flight keeps alive no controller that its
    // owner let go, and each wait's end checks that it is still there.
    std::optional<PassPlan> plan;
    if (const std::shared_ptr<HidingController> self = weak.lock()) {
        plan = self->planPass(std::move(reasons));
    }
    if (!plan) {
        co_return;
    }
    // A peek that ran ends the pass; one that did not run falls through to a normal apply.
    if (plan->peekKey) {
        const bool performed = co_await runPeek(weak, *plan->peekKey, plan->pass.target, plan->pass.reasons);
        if (performed) {
            co_return;
        }
    }

    std::optional<PictureRequest> pictures;
    bool awaitsOwnIcon = false;
    if (const std::shared_ptr<HidingController> self = weak.lock()) {
        awaitsOwnIcon = !self->prepareApply(*plan);
        if (!awaitsOwnIcon) {
            pictures = self->picturesBeforeApply(*plan);
        }
    } else {
        co_return;
    }
    // The plan may be out of date after the wait, so the pass is put back in the queue instead of
    // continuing.
    if (awaitsOwnIcon) {
        co_await awaitOwnIconDrawn(weak);
        if (const std::shared_ptr<HidingController> self = weak.lock()) {
            self->requeuePass(plan->pass.reasons, plan->launched);
        }
        co_return;
    }
    if (pictures) {
        co_await pictures->provider->captureBeforeHiding(std::move(pictures->owners),
                                                         std::move(pictures->itemKeys));
        const std::shared_ptr<HidingController> self = weak.lock();
        if (!self || self->pauseIfNeeded()) {
            co_return;
        }
        // The pictures took a while: what the pass decided may be out of date.
        if (self->allowlistInputs() != plan->inputs || self->leases_->showsEverything()) {
            self->requeuePass(plan->pass.reasons, plan->launched);
            co_return;
        }
    }

    std::shared_ptr<HidingMechanism> mechanism;
    PassValues pass = std::move(plan->pass);
    HidingTarget target = pass.target;
    if (const std::shared_ptr<HidingController> self = weak.lock()) {
        // The conflict check and the returned keys are computed after every wait, against the
        // current held target and returning set.
        pass.heldConflicts = self->heldConflicts(target, pass.movesIcons);
        pass.returnedKeys = difference(self->peeksReturning_, target.peekedKeys);
        // The pointer is hidden during moves only when some icons are coming back.
        target.hidesPointerForMoves = !pass.returnedKeys.empty();
        pass.target = target;
        // Set just before the apply suspends; handleOutcome clears it.
        self->isApplying_ = true;
        mechanism = self->services_.mechanism;
    } else {
        co_return;
    }
    const ApplyOutcome outcome = co_await mechanism->apply(std::move(target));
    if (const std::shared_ptr<HidingController> self = weak.lock()) {
        self->handleOutcome(outcome, pass);
    }
}

// The interrupted pass's reasons go to the front of the queue, ahead of reasons that arrived
// meanwhile. An empty reason string is not queued.
void HidingController::requeuePass(const std::string& reasons, const std::set<std::string>& launched) {
    launchedHiddenKeys_.insert(launched.begin(), launched.end());
    needsReconcile_ = true;
    if (!reasons.empty()) {
        pendingReasons_.insert(pendingReasons_.begin(), reasons);
    }
}

// Picture keys for units that are not yet held, found by matching separator layout items against
// unit IDs. Spotlight's items are added only when Spotlight is newly omitted and this pass has no
// launched keys.
std::set<std::string> HidingController::pictureItemKeys(const HidingTarget& target,
                                                        const std::set<std::string>& launched) const {
    std::set<std::string> keys;
    const MenuBarSnapshot& snapshot = catalog_->snapshot();
    const std::set<std::string> newUnits =
        heldTarget_ ? difference(target.hiddenUnitIDs, heldTarget_->hiddenUnitIDs) : target.hiddenUnitIDs;
    if (!newUnits.empty() && snapshot.separatorLayout) {
        for (const SeparatorLayout::Item& item : snapshot.separatorLayout->items) {
            if (newUnits.contains(item.bundleID)) {
                keys.insert(item.key);
            }
        }
    }
    const std::set<std::string> newOmitted =
        heldTarget_ ? difference(target.omittedUnitIDs, heldTarget_->omittedUnitIDs) : target.omittedUnitIDs;
    if (newOmitted.contains(kSpotlightUnitID) && launched.empty()) {
        std::vector<MenuBarItem> spotlight;
        for (const MenuBarItem& item : snapshot.items) {
            if (lowercased(item.owner.bundleID.value_or("")) == kSpotlightOwner27) {
                spotlight.push_back(item);
            }
        }
        for (std::string& key : itemKeyTexts(spotlight)) {
            keys.insert(std::move(key));
        }
    }
    return keys;
}

// For a moving mechanism, a conflict is any difference between the lowercased held and target sets
// of apps and units. Example: {A} against {a} is no conflict, but {a} against {a, b} is one.
// Otherwise a conflict exists only when both allowlists exist and the new one shows beyond the
// held one.
bool HidingController::heldConflicts(const HidingTarget& target, bool movesIcons) const {
    if (movesIcons) {
        const auto keysOf = [](const std::optional<HidingTarget>& held) {
            std::set<std::string> keys;
            if (held) {
                for (const std::set<std::string>* ids : {&held->hiddenBundleIDs, &held->hiddenUnitIDs}) {
                    for (const std::string& id : *ids) {
                        keys.insert(lowercased(id));
                    }
                }
            }
            keys.erase("");
            return keys;
        };
        return keysOf(heldTarget_) != keysOf(target);
    }
    if (!heldTarget_ || !heldTarget_->allowlist || !target.allowlist) {
        return false;
    }
    return target.allowlist->showsBeyond(*heldTarget_->allowlist);
}

// Asks the mechanism repeatedly until the icon is seen drawn. It gives up, and logs once, as soon
// as the next ask would fall at or after the kOwnIconWait deadline.
Task<void> HidingController::awaitOwnIconDrawn(std::weak_ptr<HidingController> weak) {
    std::shared_ptr<HidingMechanism> mechanism;
    Instant deadline;
    if (const std::shared_ptr<HidingController> self = weak.lock()) {
        mechanism = self->services_.mechanism;
        deadline = self->now() + kOwnIconWait;
    } else {
        co_return;
    }
    while (true) {
        const OwnIconAnswer answer = co_await mechanism->ownIconProblem();
        Instant next;
        if (const std::shared_ptr<HidingController> self = weak.lock()) {
            if (answer.kind == OwnIconAnswer::Kind::drawn) {
                self->ownIconSeenDrawn_ = true;
            }
            if (self->ownIconSeenDrawn_) {
                co_return;
            }
            next = self->now() + kOwnIconAskAgain;
            if (next >= deadline) {
                self->noteEvent(fmt::format(
                    "our icon was not seen drawn within {} s; hiding without checking that it stays",
                    toSeconds(kOwnIconWait)));
                co_return;
            }
        } else {
            co_return;
        }
        // A cancelled sleep returns at once: asking again would spin without time passing.
        if (!co_await sleepUntil(next)) {
            co_return;
        }
    }
}

// Applies only to an icon-moving mechanism with the hide policy for new apps. It collects session
// members that are not yet known and not already hidden, skipping empty or path-based groupings,
// units, this program, system owners and com.apple IDs.
std::set<std::string> HidingController::undecidedOwners() {
    std::set<std::string> undecided;
    if (!services_.mechanism->movesIcons() || preferences_->newAppPolicy() != NewAppPolicy::hide) {
        return undecided;
    }
    std::set<std::string> knownKeys;
    for (const auto& [id, owner] : known_->owners()) {
        knownKeys.insert(lowercased(id));
    }
    for (const GroupMember& member : refreshSessionGroupMembers()) {
        if (!member.bundleID) {
            continue;
        }
        const std::string& grouping = member.groupingID;
        const std::string lower = lowercased(grouping);
        if (knownKeys.contains(lower)) {
            continue;
        }
        const bool isUnit = grouping.starts_with(SystemItemUnits::kUnitIDPrefix);
        if ((isUnit ? preferences_->hiddenSystemItemIDs() : preferences_->hiddenOwnerIDs())
                .contains(grouping)) {
            continue;
        }
        if (grouping.empty() || grouping.starts_with("path:") || isUnit ||
            lower == lowercased(services_.ownBundleID) || systemOwnerBundleIDs().contains(lower) ||
            lower.starts_with("com.apple.")) {
            continue;
        }
        undecided.insert(*member.bundleID);
    }
    return undecided;
}

std::set<std::string> HidingController::hiddenUnitIDsNow() const {
    std::set<std::string> units;
    if (!services_.mechanism->movesIcons()) {
        return units;
    }
    return systemItemTracker_->hiddenUnitIDs(catalog_->snapshot());
}

}  // namespace ombrix
