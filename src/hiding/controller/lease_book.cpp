/*
 * Keeps leases in a map keyed by UUID. Every grant, add and end recomputes the two observable
 * flags through changed() and re-arms the single expiry task for the earliest expiry through
 * scheduleExpiry(). When that task wakes, it prunes every lease whose time has come, hands them to
 * the Expired callback once, and arms for the next. The task holds the book weakly, and the
 * destructor cancels it.
 */
#include "hiding/controller/lease_book.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace ombrix {

// The constructor is private and the book must live in a shared_ptr, because scheduleExpiry uses
// weak_from_this.
std::shared_ptr<LeaseBook> LeaseBook::make(Expired expired) {
    return std::shared_ptr<LeaseBook>(new LeaseBook(std::move(expired)));
}

LeaseBook::LeaseBook(Expired expired) : expired_(std::move(expired)) {}

LeaseBook::~LeaseBook() {
    if (timer_) {
        timer_->cancel();
    }
}

UUID LeaseBook::grant(Lease lease, Duration duration) {
    const UUID id = UUID::random();
    // A 90 s request lasts 60 s. A negative one becomes 0 and expires at the grant instant.
    lease.expiry = Runtime::current().clock().now() + std::clamp(duration, Duration{0}, kMaxDuration);
    add(std::move(lease), id);
    return id;
}

void LeaseBook::add(Lease lease, const UUID& id) {
    // An existing lease under the same id is replaced whole, not merged, and its expiry is taken
    // as given.
    leases_[id] = std::move(lease);
    changed();
    scheduleExpiry();
}

std::optional<LeaseBook::Lease> LeaseBook::end(const UUID& id) {
    const auto found = leases_.find(id);
    // An unknown id changes nothing: no flags are recomputed and the timer is not re-armed.
    if (found == leases_.end()) {
        return std::nullopt;
    }
    Lease lease = std::move(found->second);
    leases_.erase(found);
    changed();
    scheduleExpiry();
    return lease;
}

std::vector<LeaseBook::Ended> LeaseBook::pruneExpired() {
    const Instant at = Runtime::current().clock().now();
    std::vector<Ended> ended;
    for (auto lease = leases_.begin(); lease != leases_.end();) {
        // An expiry equal to now counts as come, since only a strictly later one is kept.
        if (lease->second.expiry > at) {
            ++lease;
            continue;
        }
        ended.push_back(Ended{lease->first, std::move(lease->second)});
        lease = leases_.erase(lease);
    }
    // This runs even when nothing ended; the observables notify only on a real change.
    changed();
    return ended;
}

bool LeaseBook::showsEverything() const {
    return std::any_of(leases_.begin(), leases_.end(),
                       [](const auto& lease) { return lease.second.showsEverything; });
}

std::set<std::string> LeaseBook::allowedBundleIDs() const {
    std::set<std::string> allowed;
    for (const auto& [id, lease] : leases_) {
        allowed.insert(lease.bundleIDs.begin(), lease.bundleIDs.end());
    }
    return allowed;
}

std::set<int> LeaseBook::allowedSystemItems() const {
    std::set<int> allowed;
    for (const auto& [id, lease] : leases_) {
        allowed.insert(lease.systemItems.begin(), lease.systemItems.end());
    }
    return allowed;
}

std::string LeaseBook::allowReason(const std::set<std::string>& bundleIDs, const std::set<int>& systemItems,
                                   bool quiet, bool unnamed) {
    // A quiet lease wins over everything else. Any system item or an unnamed allow gives the
    // generic text. Otherwise the apps are joined in set order, so {"a", "b"} gives "temporarily
    // allow a, b".
    if (quiet) {
        return "a notification";
    }
    if (unnamed || !systemItems.empty()) {
        return "temporarily allow a system item";
    }
    std::string reason = "temporarily allow ";
    bool first = true;
    for (const std::string& bundleID : bundleIDs) {
        reason += (first ? "" : ", ") + bundleID;
        first = false;
    }
    return reason;
}

std::string LeaseBook::endReason(const Lease& lease) {
    return lease.isQuiet ? "a notification's reveal ended" : "temporary allow ended";
}

void LeaseBook::changed() {
    const bool any = !leases_.empty();
    const bool quiet =
        std::any_of(leases_.begin(), leases_.end(), [](const auto& lease) { return lease.second.isQuiet; });
    hasTemporaryLease_.setIfChanged(any);
    hasQuietLease_.setIfChanged(quiet);
}

void LeaseBook::scheduleExpiry() {
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    if (leases_.empty()) {
        return;
    }
    // On equal expiries, min_element keeps the first in UUID order.
    const auto earliest = std::min_element(leases_.begin(), leases_.end(), [](const auto& a, const auto& b) {
        return a.second.expiry < b.second.expiry;
    });
    timer_ = spawn(expiry(weak_from_this(), earliest->second.expiry));
}

Task<void> LeaseBook::expiry(std::weak_ptr<LeaseBook> weak, Instant at) {
    if (!co_await sleepUntil(at)) {
        co_return;
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    // The handle is cleared before pruning, so the scheduleExpiry calls made after this point
    // never cancel the task that is running them.
    self->timer_.reset();
    const std::vector<Ended> ended = self->pruneExpired();
    if (!ended.empty() && self->expired_) {
        self->expired_(ended);
    }
    // Re-arms even if the callback already granted or ended leases, so the timer always follows
    // the earliest expiry left.
    self->scheduleExpiry();
}

}  // namespace ombrix
