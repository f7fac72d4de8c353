// OpenerLeases: every reveal lease an opener and its strategies took, held weakly, so that the leases still
// in force end when the opener goes away: its tasks are then freed without reaching the steps that end
// their leases, and the icons would stay revealed until the grant ran out. The expired are dropped as new
// ones come. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "opening/reveal_lease.h"

namespace ombrix {

class OpenerLeases {
public:
    // Notes `lease` and gives it back.
    std::shared_ptr<RevealLease> track(std::shared_ptr<RevealLease> lease);
    // Ends every noted lease still in force with `reason`; the ended and the freed are left alone.
    void endAll(const std::string& reason);

private:
    std::vector<std::weak_ptr<RevealLease>> leases_;
};

}  // namespace ombrix
