// SystemItemOpening: small rules around macOS's own menu bar items that the opener and the menu bar
// reader share. Pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "menubar/system_item_units.h"
#include "runtime/geometry.h"

namespace ombrix::SystemItemOpening {

// What a system item's open reveals on macOS 27.
struct Lease27 {
    enum class Kind {
        systemID,    // that one system item, by its number, with no bundle identifier
        everything,  // every icon, taking no picture
    };
    Kind kind = Kind::everything;
    int systemID = 0;  // systemID only

    static Lease27 forSystemID(int number) { return Lease27{Kind::systemID, number}; }
    static Lease27 everything() { return Lease27{Kind::everything, 0}; }
    bool operator==(const Lease27& other) const {
        return kind == other.kind && (kind != Kind::systemID || systemID == other.systemID);
    }
};

// One step of a system item's open on macOS 27.
struct Step27 {
    enum class Kind {
        takeLease,        // reveal what `lease` names, for 60 s, when the open is planned
        pressOnceDrawn,   // wait until macOS draws the item, then press it
        watchForWindow,   // wait for the evidence that its menu or window opened
        holdUntilClosed,  // keep the lease until what opened has closed
        retakeAtOnce,     // end the lease as soon as something opened: hiding comes back under it
    };
    Kind kind = Kind::takeLease;
    Lease27 lease;  // takeLease only

    static Step27 takeLease(Lease27 lease) { return Step27{Kind::takeLease, lease}; }
    static Step27 of(Kind kind) { return Step27{kind, Lease27{}}; }
    bool operator==(const Step27& other) const {
        return kind == other.kind && (kind != Kind::takeLease || lease == other.lease);
    }
};

// The steps of opening a unit of this kind; none for an app's item (opened like any app's icon) and
// without a kind.
std::optional<std::vector<Step27>> steps(const std::optional<SystemItemUnits::Kind27>& kind);

// A window opened clearly below the menu bar: it reaches at least `kBelowBar` below the bottom of the
// lowest strip that is not below it, among the strips under its horizontal centre (all strips when none
// is). False without strips.
bool openedBelowBar(const Rect& window, const std::vector<Rect>& bars);

inline constexpr double kBelowBar = 60;

// Which of the menu bar agent's children stands for an item: among the indices whose identifier is
// present and equals `identifier`, the first whose frame's centre lies in `near` (indices past the end
// of `frames` are passed over); without `near`, or when no centre lies in it, the first of them. None
// when no child carries the identifier. An absent identifier never matches, not even an empty one.
std::optional<std::size_t> pickChild(const std::vector<std::optional<std::string>>& identifiers,
                                     const std::vector<Rect>& frames, const std::string& identifier,
                                     const std::optional<Rect>& near);

}  // namespace ombrix::SystemItemOpening
