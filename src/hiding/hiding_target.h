// HidingTarget: everything one apply must achieve; the contract between the hiding controller and a
// hiding mechanism. A plain value; two targets are equal when all twelve fields are.
//
// `make` fixes the first four fields together from the allowlist inputs, so that the hidden bundle
// identifiers and the allowlist always agree; the reconcile pass fills the other eight afterwards.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "hiding/allowlist.h"
#include "hiding/quiet_rule.h"

namespace ombrix {

struct HidingTarget {
    // Running apps whose icons must hide, spelled as the running apps report them (not lowercased).
    std::set<std::string> hiddenBundleIDs;
    // What the restriction service lets stay visible; none when nothing is to hide or everything shows.
    std::optional<Allowlist> allowlist;
    std::set<std::string> temporarilyShown;  // bundle identifiers a lease lets show for now
    bool showEverything = false;             // a lease shows every icon: nothing hides

    std::set<std::string> undecidedBundleIDs;  // apps the new-app policy has not decided (below 27)
    QuietRule quietRule = QuietRule::automatic;
    std::set<std::string> peekedKeys;  // item keys a peek shows beside the chevron (below 27)
    bool quietNotes = false;           // the apply follows the reveal of a notification
    bool hidesPointerForMoves = false;
    std::set<std::string> hiddenUnitIDs;   // "system:" units the divider keeps hidden (below 27)
    std::set<std::string> omittedUnitIDs;  // "system:" units the allowlist leaves out (27)
    bool systemItemsLatched = false;       // a system item removal is pending; `hiddenUnitIDs` is empty

    static HidingTarget make(bool showEverything, const AllowlistInputs& inputs);

    // The keys the divider keeps on the hidden side: hidden bundle identifiers and hidden units.
    std::set<std::string> hiddenKeys() const;

    bool operator==(const HidingTarget&) const = default;
};

}  // namespace ombrix
