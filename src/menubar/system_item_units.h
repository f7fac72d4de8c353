// SystemItemUnits: the one place that knows which macOS system menu bar items the system can hide.
//
// Each hideable system item is a unit: one row of a fixed table with the process that owns the item on
// each macOS major version, how the item is recognised in a menu bar read, the user-defaults value that
// tells whether macOS shows it at all, and a gate per macOS major version that says what the system may
// do with it. "system:" followed by the unit name is the item's owner identifier everywhere in the
// system (hidden sets, panel documents, the system item ledger, hiding targets, the bar order).
//
// Everything here is a constant or a pure function and may be used from any thread. The table is built
// once on first use (a function-local static, so two first readers see one table). The running version
// is not kept here: callers pass their OS-version flags (os_version_flags.h).
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "runtime/clock.h"
#include "runtime/json.h"

namespace ombrix::SystemItemUnits {

// What the system may do with a unit on one macOS version.
enum class Gate {
    hideable,     // the person may hide the item and the system hides it
    locked,       // macOS 15 to 26: moving it would make it flash, so it is never moved and stays shown
    notOffered,   // not a choice on this major version
    macOSHides,   // macOS 27: macOS itself hides it whenever the restriction is in force
    notVerified,  // macOS 27: the running minor is older than the one the item was measured on
};

// How the macOS 27 restriction service names the item; the allowlist leaves it out by this.
struct Kind27 {
    enum class Case {
        systemID,    // by its system item code; macOS hides it only while an app hides too
        macOSHides,  // there is no way to keep it: macOS hides it while the restriction is in force
        app,         // by the bundle identifier of the app it belongs to; hides only while another does
    };
    Case kind = Case::macOSHides;
    int code = 0;          // systemID only
    std::string bundleID;  // app only

    static Kind27 systemID(int code) { return Kind27{Case::systemID, code, {}}; }
    static Kind27 macOSHides() { return Kind27{Case::macOSHides, 0, {}}; }
    static Kind27 app(std::string bundleID) { return Kind27{Case::app, 0, std::move(bundleID)}; }
    bool operator==(const Kind27&) const = default;
};

struct Unit {
    std::string id;                         // "system:" + unit name
    std::string ownerBelow27;               // owning process on macOS 15 and 26
    std::optional<std::string> owner27;     // owning process on macOS 27, if any
    std::optional<std::string> identifier;  // Accessibility identifier inside the owner, if any
    std::string nameKey;                    // string-catalog key of the display name
    std::string symbol;                     // system symbol that stands for the item
    std::optional<std::string> moduleName;  // Control Center module name in the visibility defaults
    Gate gate15 = Gate::notOffered;
    Gate gate26 = Gate::notOffered;
    Gate gate27 = Gate::notOffered;
    int64_t measuredMinor27 = 0;             // lowest macOS 27 minor on which a hideable gate27 holds
    std::optional<Kind27> kind27;            // none: not on macOS 27
    std::optional<std::string> byHostKey27;  // visibility key in the by-host Control Center domain
    std::set<MacOSRelease> immovableOn;      // releases on which the item is immovable (carried, unread)
    bool neverCaptured = false;              // no picture is ever taken of it

    // The single availability value the rest of the system tests; only `hideable` lets the person hide.
    Gate gate(const OSVersionFlags& flags) const;

    bool operator==(const Unit&) const = default;
};

// One read menu bar item, the input of recognition.
struct Record {
    std::string key;                        // item key text
    std::optional<std::string> owner;       // owner's bundle identifier
    std::optional<std::string> identifier;  // Accessibility identifier
    bool operator==(const Record&) const = default;
};

// How one record was recognised.
struct Match {
    enum class Kind {
        unit,       // the only record recognised as this unit
        ambiguous,  // more than one record was recognised as this unit
    };
    Kind kind = Kind::unit;
    std::string unitID;

    static Match unit(std::string unitID) { return Match{Kind::unit, std::move(unitID)}; }
    static Match ambiguous(std::string unitID) { return Match{Kind::ambiguous, std::move(unitID)}; }
    bool operator==(const Match&) const = default;
};

// One move of a system item across the divider (macOS 15 to 26). Preferences keep the last recorded
// removal under "ox.systemItems.removed" in the JSON form below.
struct Move {
    std::string unitID;
    Date at;
    std::string toggleBefore;      // the visibility value's text just before the move, "(missing)" unset
    std::vector<pid_t> ownerPIDs;  // lowest pid per owner process of the unit, 0 when none ran

    // {"unitID", "at" (seconds since 2001-01-01 UTC), "toggleBefore", "ownerPIDs"}, all required.
    Json toJSON() const;
    // None when a key is missing or has the wrong kind, or a pid is not a 32-bit integer.
    static std::optional<Move> fromJSON(const Json& json);

    bool operator==(const Move&) const = default;
};

// One stable menu bar read: when it was taken and which processes did not answer.
struct StableRead {
    Date at;
    std::set<pid_t> unresponsive;
    bool operator==(const StableRead&) const = default;
};

// One user-defaults value of another domain.
struct VisibilityDefault {
    std::string domain;
    bool byHost = false;  // lives in the current host's by-host domain
    std::string key;
    bool operator==(const VisibilityDefault&) const = default;
};

inline constexpr const char* kUnitIDPrefix = "system:";

// The table, eleven rows; every scan goes in this order.
const std::vector<Unit>& all();

// Per release, the lowest minor on which a hideable gate15 or gate26 holds; below it such a gate reads
// `locked`.
const std::map<MacOSRelease, int64_t>& minimumMinors();

// The first row whose id equals `id` exactly (case-sensitive).
std::optional<Unit> unit(const std::string& id);

// Recognises system items in a read by their macOS 15 and 26 owner: item key to match.
std::map<std::string, Match> matches(const std::vector<Record>& records);

// Names a unit by owner and identifier on the running release.
std::optional<std::string> unitID(const std::optional<std::string>& owner,
                                  const std::optional<std::string>& identifier, const OSVersionFlags& flags);

// The user-defaults value that tells whether macOS shows the unit on the running release.
std::optional<VisibilityDefault> visibilityDefault(const Unit& unit, const OSVersionFlags& flags);

// The older form of that value, macOS 15 only.
std::optional<VisibilityDefault> legacyVisibilityDefault(const Unit& unit, const OSVersionFlags& flags);

// True for the items of which no picture is ever taken.
bool isNeverCaptured(const std::optional<std::string>& owner, const std::optional<std::string>& identifier);

// True when at least two reads were taken after `after` and none of them missed an answer from the
// unit's owners (every one of which must have been running).
bool readsAreTrusted(const std::vector<pid_t>& ownerPIDs, const std::vector<StableRead>& reads, Date after);

}  // namespace ombrix::SystemItemUnits

template <>
struct std::hash<ombrix::SystemItemUnits::Kind27> {
    std::size_t operator()(const ombrix::SystemItemUnits::Kind27& kind) const noexcept;
};
// By all fifteen fields, as units compare.
template <>
struct std::hash<ombrix::SystemItemUnits::Unit> {
    std::size_t operator()(const ombrix::SystemItemUnits::Unit& unit) const noexcept;
};
