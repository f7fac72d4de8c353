// LeaseBook: the time-bounded permissions to show hidden icons, each kept under its own UUID, and the
// one timer that ends them at their expiry.
//
// Owner and thread. The hiding controller makes one and keeps it; main thread only. The expiry timer is
// a task that holds the book weakly: it does nothing once the book is gone, and the book cancels it when
// destroyed.
//
// Guarantees.
// - A grant lasts its duration clamped to 0 to `kMaxDuration`, counted from the grant.
// - One timer runs at a time, for the earliest expiry; every grant and end re-arms it. When it fires,
//   every lease whose expiry has come ends together and `Expired` hears of them once, before the timer
//   is armed for the next.
// - `hasTemporaryLease` and `hasQuietLease` notify only on a real change.
// - The book only keeps time: what an ended lease means for hiding is its owner's business.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/observation.h"
#include "runtime/task.h"
#include "runtime/uuid.h"

namespace ombrix {

class LeaseBook : public std::enable_shared_from_this<LeaseBook> {
public:
    // One permission to show hidden icons.
    struct Lease {
        std::set<std::string> bundleIDs;  // apps the lease lets show (macOS 27)
        bool showsEverything = false;
        bool isQuiet = false;                // serves the reveal of a notification
        Instant expiry;                      // at most `kMaxDuration` after it was granted
        std::optional<std::string> peekKey;  // the icon a peek shows beside the chevron (below 27)
        bool takesNoPicture = false;         // hiding again after it takes no pictures first
        std::set<int> systemItems;           // system item codes the lease lets show (macOS 27)

        bool operator==(const Lease&) const = default;
    };

    struct Ended {
        UUID id;
        Lease lease;
    };

    // No lease lasts longer than this.
    static constexpr Duration kMaxDuration = std::chrono::seconds(60);

    // Told on the main thread when the timer ended leases, with those it ended (never empty).
    using Expired = std::function<void(const std::vector<Ended>& ended)>;

    static std::shared_ptr<LeaseBook> make(Expired expired);
    LeaseBook(const LeaseBook&) = delete;
    LeaseBook& operator=(const LeaseBook&) = delete;
    ~LeaseBook();

    // Keeps the lease under a new UUID, expiring `duration` from now.
    UUID grant(Lease lease, Duration duration);
    // Keeps the lease under `id` with its own expiry, replacing one kept there.
    void add(Lease lease, const UUID& id);
    // Ends the lease; none when no lease is kept under `id`.
    std::optional<Lease> end(const UUID& id);
    // Ends every lease whose expiry has come, earliest UUID first.
    std::vector<Ended> pruneExpired();

    const std::map<UUID, Lease>& leases() const { return leases_; }
    bool isEmpty() const { return leases_.empty(); }
    // Whether a lease shows every icon now.
    bool showsEverything() const;
    // The apps and system items the leases let show.
    std::set<std::string> allowedBundleIDs() const;
    std::set<int> allowedSystemItems() const;
    bool hasTimer() const { return timer_.has_value(); }

    // Observable: any lease, any quiet lease. `...Now` reads without registering the read.
    bool hasTemporaryLease() const { return hasTemporaryLease_.get(); }
    bool hasQuietLease() const { return hasQuietLease_.get(); }
    bool hasQuietLeaseNow() const { return hasQuietLease_.peek(); }

    // The reason of the pass a grant asks for, and of the pass an end asks for.
    static std::string allowReason(const std::set<std::string>& bundleIDs, const std::set<int>& systemItems,
                                   bool quiet, bool unnamed);
    static std::string endReason(const Lease& lease);

private:
    explicit LeaseBook(Expired expired);
    void changed();
    void scheduleExpiry();
    static Task<void> expiry(std::weak_ptr<LeaseBook> weak, Instant at);

    Expired expired_;
    std::map<UUID, Lease> leases_;
    std::optional<TaskHandle> timer_;
    Observable<bool> hasTemporaryLease_{false};
    Observable<bool> hasQuietLease_{false};
};

}  // namespace ombrix
