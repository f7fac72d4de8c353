/*
 * Holds reveal leases weakly: track prunes freed entries before adding one, and endAll ends each
 * lease still alive and active, then forgets every entry.
 */
#include "opening/opener_leases.h"

#include <utility>

namespace ombrix {

std::shared_ptr<RevealLease> OpenerLeases::track(std::shared_ptr<RevealLease> lease) {
    std::erase_if(leases_, [](const std::weak_ptr<RevealLease>& weak) { return weak.expired(); });
    leases_.push_back(lease);
    return lease;
}

void OpenerLeases::endAll(const std::string& reason) {
    for (const std::weak_ptr<RevealLease>& weak : leases_) {
        if (const std::shared_ptr<RevealLease> lease = weak.lock(); lease && lease->isActive()) {
            lease->end(reason);
        }
    }
    leases_.clear();
}

}  // namespace ombrix
