/*
 * Combines an owner's per-tile readings into one reading, ranking badges by DockBadge::orderKey
 * through outranks.
 */
#include "notifications/dock_reading.h"

namespace ombrix {

namespace {

// Whether `candidate` outranks `best`; a badge without a count outranks nothing, and equal ranks keep
// the earlier.
bool outranks(const DockBadge& candidate, const DockBadge& best) {
    const auto candidateKey = candidate.orderKey();
    if (!candidateKey)
        return false;
    const auto bestKey = best.orderKey();
    // A badge of 5 has key 10 and one of 5+ has key 11, so 5+ outranks 5; any counted badge
    // outranks a best badge without a count.
    return !bestKey || *candidateKey > *bestKey;
}

}  // namespace

DockReading DockReading::combined(const std::vector<DockReading>& readings) {
    std::optional<DockBadge> best;
    bool someTileWithoutBadge = false;
    for (const auto& reading : readings) {
        switch (reading.kind) {
            case Kind::noTile:
                break;
            case Kind::unreadable:
                // Returns at once: later tiles are not looked at.
                return unreadable();
            case Kind::tile:
                if (!reading.badge) {
                    someTileWithoutBadge = true;
                } else if (!best || outranks(*reading.badge, *best)) {
                    best = reading.badge;
                }
                break;
        }
    }
    if (best)
        return tile(best);
    // Badges win over badge-less tiles, which win over noTile.
    return someTileWithoutBadge ? tile(std::nullopt) : noTile();
}

}  // namespace ombrix
