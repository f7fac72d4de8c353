/*
 * Holds the fixed table of macOS's own menu bar items ("units") and the lookups over it. `gate`
 * decides per release and minor version whether a unit may be hidden. `matches` and `unitID` map
 * read items to units. The visibility functions name the preference that shows a unit, and `Move`
 * round-trips through JSON. `all()` builds the table on first use, once even with concurrent first
 * calls, and it is read-only afterwards. `unit` and `unitID` return the first fitting row, while
 * `matches` lets a later row overwrite an earlier one for the same record.
 */
#include "menubar/system_item_units.h"

#include <limits>

#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix::SystemItemUnits {

namespace {

// Owner bundle identifiers. `matches`, `unitID` and `isNeverCaptured` compare them ignoring case,
// but the visibility functions compare `ownerBelow27` exactly.
constexpr const char* kControlCenter = "com.apple.controlcenter";
constexpr const char* kMenuBarAgent = "com.apple.MenuBarAgent";
constexpr const char* kSpotlight = "com.apple.Spotlight";
constexpr const char* kSystemUIServer = "com.apple.systemuiserver";

// A row of the table; the columns follow `Unit`'s field order.
Unit row(std::string name, std::string ownerBelow27, std::optional<std::string> owner27,
         std::optional<std::string> identifier, std::string nameKey, std::string symbol,
         std::optional<std::string> moduleName, Gate gate15, Gate gate26, Gate gate27,
         int64_t measuredMinor27, std::optional<Kind27> kind27, std::optional<std::string> byHostKey27,
         std::set<MacOSRelease> immovableOn, bool neverCaptured) {
    // The stored id is `kUnitIDPrefix` plus the short name, so `unit()` must be given the prefixed
    // form.
    return Unit{kUnitIDPrefix + name,
                std::move(ownerBelow27),
                std::move(owner27),
                std::move(identifier),
                std::move(nameKey),
                std::move(symbol),
                std::move(moduleName),
                gate15,
                gate26,
                gate27,
                measuredMinor27,
                std::move(kind27),
                std::move(byHostKey27),
                std::move(immovableOn),
                neverCaptured};
}

// Rows whose `gate15` and `gate26` are both `notOffered` (wifi, battery, bluetooth) are skipped by
// `matches`. Spotlight's owner changes with release, and its `kind27` is an app kind keyed by that
// later owner.
std::vector<Unit> buildTable() {
    using G = Gate;
    const auto none = std::nullopt;
    return {
        row("sound", kControlCenter, kMenuBarAgent, "com.apple.menuextra.sound", "system.name.sound",
            "speaker.wave.2", "Sound", G::hideable, G::hideable, G::hideable, 2, Kind27::systemID(5), "Sound",
            {}, false),
        row("focus", kControlCenter, kMenuBarAgent, "com.apple.menuextra.focusmode", "system.name.focus",
            "moon.fill", "FocusModes", G::hideable, G::hideable, G::macOSHides, 0, Kind27::macOSHides(),
            "FocusModes", {}, false),
        row("display", kControlCenter, kMenuBarAgent, "com.apple.menuextra.display", "system.name.display",
            "display", "Display", G::hideable, G::hideable, G::hideable, 2, Kind27::systemID(3), "Display",
            {}, false),
        row("screen-mirroring", kControlCenter, kMenuBarAgent, "com.apple.menuextra.screen-mirroring",
            "system.name.screenMirroring", "rectangle.on.rectangle", "ScreenMirroring", G::hideable,
            G::hideable, G::hideable, 2, Kind27::systemID(7), "ScreenMirroring", {}, false),
        row("now-playing", kControlCenter, kMenuBarAgent, "com.apple.menuextra.now-playing",
            "system.name.nowPlaying", "play.fill", "NowPlaying", G::hideable, G::hideable, G::macOSHides, 0,
            Kind27::macOSHides(), "NowPlaying", {}, false),
        row("user", kControlCenter, kMenuBarAgent, "com.apple.menuextra.user",
            "system.name.fastUserSwitching", "person.crop.circle", "UserSwitcher", G::hideable, G::hideable,
            G::macOSHides, 0, Kind27::macOSHides(), "UserSwitcher", {}, true),
        row("spotlight", kSpotlight, "com.apple.campo", none, "system.name.spotlight", "magnifyingglass",
            none, G::hideable, G::hideable, G::hideable, 0, Kind27::app("com.apple.campo"), "Spotlight", {},
            false),
        row("siri", kSystemUIServer, none, none, "system.name.siri", "waveform", none, G::locked, G::locked,
            G::notOffered, 0, none, none, {MacOSRelease::macOS15}, false),
        row("wifi", kControlCenter, kMenuBarAgent, "com.apple.menuextra.wifi", "system.name.wifi", "wifi",
            none, G::notOffered, G::notOffered, G::hideable, 0, Kind27::systemID(6), none, {}, false),
        row("battery", kControlCenter, kMenuBarAgent, "com.apple.menuextra.battery", "system.name.battery",
            "battery.100percent", none, G::notOffered, G::notOffered, G::hideable, 0, Kind27::systemID(0),
            "Battery", {}, false),
        row("bluetooth", kControlCenter, kMenuBarAgent, "com.apple.menuextra.bluetooth",
            "system.name.bluetooth", "link", none, G::notOffered, G::notOffered, G::hideable, 2,
            Kind27::systemID(1), "Bluetooth", {}, false),
    };
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return unicode::equalsIgnoringCase(a, b);
}

// The raw gate column of a unit for a release, before the minor-version rules.
Gate gateField(const Unit& unit, MacOSRelease release) {
    switch (release) {
        case MacOSRelease::macOS15:
            return unit.gate15;
        case MacOSRelease::macOS26:
            return unit.gate26;
        case MacOSRelease::macOS27:
            return unit.gate27;
    }
    // Reached only for a release value outside the enum.
    return Gate::notOffered;
}

}  // namespace

// Without a tabulated release nothing is offered. On 27, a hideable field with `measuredMinor27` 2
// gives `notVerified` at minor 1 and `hideable` at minor 2. On 15 and 26, a hideable field needs
// the minor from `minimumMinors`: minor 5 gives `locked` and minor 6 gives `hideable`. Any other
// field value passes through unchanged.
Gate Unit::gate(const OSVersionFlags& flags) const {
    const std::optional<MacOSRelease> release = flags.tabulatedRelease();
    if (!release) {
        return Gate::notOffered;
    }
    const Gate field = gateField(*this, *release);
    const int64_t minor = flags.minor();
    if (*release == MacOSRelease::macOS27) {
        return (field == Gate::hideable && minor < measuredMinor27) ? Gate::notVerified : field;
    }
    if (field != Gate::hideable) {
        return field;
    }
    const auto& minimums = minimumMinors();
    const auto minimum = minimums.find(*release);
    // A release missing from `minimumMinors` always yields `locked` for a hideable field.
    return (minimum != minimums.end() && minor >= minimum->second) ? Gate::hideable : Gate::locked;
}

// "at" is written as seconds since the reference date, and the pids are widened to 64-bit
// integers.
Json Move::toJSON() const {
    Json pids = Json::array();
    for (pid_t pid : ownerPIDs) {
        pids.push_back(static_cast<int64_t>(pid));
    }
    return Json{{"unitID", unitID},
                {"at", at.timeIntervalSinceReferenceDate()},
                {"toggleBefore", toggleBefore},
                {"ownerPIDs", pids}};
}

// All four keys are required with exact types. One non-integer pid, or one outside the 32-bit
// range, rejects the whole move rather than being skipped.
std::optional<Move> Move::fromJSON(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto unitIDValue = json.find("unitID");
    const auto atValue = json.find("at");
    const auto toggleValue = json.find("toggleBefore");
    const auto pidsValue = json.find("ownerPIDs");
    if (unitIDValue == json.end() || !unitIDValue->is_string() || atValue == json.end() ||
        !atValue->is_number() || toggleValue == json.end() || !toggleValue->is_string() ||
        pidsValue == json.end() || !pidsValue->is_array()) {
        return std::nullopt;
    }
    Move move;
    move.unitID = unitIDValue->get<std::string>();
    move.at = Date::fromTimeIntervalSinceReferenceDate(atValue->get<double>());
    move.toggleBefore = toggleValue->get<std::string>();
    for (const Json& pid : *pidsValue) {
        if (!pid.is_number_integer()) {
            return std::nullopt;
        }
        // An unsigned value is checked as `uint64_t` so that one above `INT64_MAX` is not read as
        // negative before the range test. 2147483648 is rejected, and -5 is accepted.
        const bool fits =
            pid.is_number_unsigned()
                ? pid.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                : (pid.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                   pid.get<int64_t>() <= std::numeric_limits<int32_t>::max());
        if (!fits) {
            return std::nullopt;
        }
        const auto value = pid.get<int64_t>();
        move.ownerPIDs.push_back(static_cast<pid_t>(value));
    }
    return move;
}

const std::vector<Unit>& all() {
    static const std::vector<Unit> table = buildTable();
    return table;
}

const std::map<MacOSRelease, int64_t>& minimumMinors() {
    static const std::map<MacOSRelease, int64_t> minimums{{MacOSRelease::macOS15, 6},
                                                          {MacOSRelease::macOS26, 6}};
    return minimums;
}

std::optional<Unit> unit(const std::string& id) {
    for (const Unit& candidate : all()) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

// A record fits when its owner equals `ownerBelow27` ignoring case and its identifier equals the
// unit's. A unit without an identifier instead takes records whose identifier is absent or empty.
// One fitting record gives `Match::unit`, and several give `Match::ambiguous` for each of them.
// For example, two Spotlight records with no identifier are both ambiguous.
std::map<std::string, Match> matches(const std::vector<Record>& records) {
    std::map<std::string, Match> result;
    for (const Unit& candidate : all()) {
        if (candidate.gate15 == Gate::notOffered && candidate.gate26 == Gate::notOffered) {
            continue;
        }
        std::vector<const Record*> collected;
        for (const Record& record : records) {
            if (!record.owner || !equalsIgnoringCase(*record.owner, candidate.ownerBelow27)) {
                continue;
            }
            const bool identifierFits =
                candidate.identifier ? (record.identifier && *record.identifier == *candidate.identifier)
                                     : (!record.identifier || record.identifier->empty());
            if (identifierFits) {
                collected.push_back(&record);
            }
        }
        for (const Record* record : collected) {
            // `insert_or_assign` means a record fitting several units keeps the last such unit in
            // table order.
            result.insert_or_assign(record->key, collected.size() == 1 ? Match::unit(candidate.id)
                                                                       : Match::ambiguous(candidate.id));
        }
    }
    return result;
}

// Units not offered on the current release are skipped, and with no tabulated release nothing
// matches.
std::optional<std::string> unitID(const std::optional<std::string>& owner,
                                  const std::optional<std::string>& identifier, const OSVersionFlags& flags) {
    if (!owner) {
        return std::nullopt;
    }
    const std::string lowerOwner = unicode::lowercased(*owner);
    for (const Unit& candidate : all()) {
        const std::optional<MacOSRelease> release = flags.tabulatedRelease();
        if (!release || gateField(candidate, *release) == Gate::notOffered) {
            continue;
        }
        // App-kind units match only by owner against their bundle ID, compared in lowercase, never
        // by identifier.
        if (candidate.kind27 && candidate.kind27->kind == Kind27::Case::app) {
            if (lowerOwner == unicode::lowercased(candidate.kind27->bundleID)) {
                return candidate.id;
            }
            continue;
        }
        // Other units need an exactly equal identifier and an owner of MenuBarAgent or Control
        // Center, in any case.
        if (identifier && candidate.identifier && *identifier == *candidate.identifier &&
            (equalsIgnoringCase(*owner, kMenuBarAgent) || equalsIgnoringCase(*owner, kControlCenter))) {
            return candidate.id;
        }
    }
    return std::nullopt;
}

// On 27 only `byHostKey27` counts, so wifi and Siri give none.
std::optional<VisibilityDefault> visibilityDefault(const Unit& unit, const OSVersionFlags& flags) {
    const std::optional<MacOSRelease> release = flags.tabulatedRelease();
    if (!release) {
        return std::nullopt;
    }
    if (*release == MacOSRelease::macOS27) {
        if (unit.byHostKey27) {
            return VisibilityDefault{kControlCenter, true, *unit.byHostKey27};
        }
        return std::nullopt;
    }
    const bool on15 = *release == MacOSRelease::macOS15;
    // Below 27, the module name alone with the flag set is used on 15. On 26 it is prefixed
    // instead, so sound gives "NSStatusItem VisibleCC Sound" with the flag clear.
    if (unit.moduleName) {
        if (on15) {
            return VisibilityDefault{kControlCenter, true, *unit.moduleName};
        }
        return VisibilityDefault{kControlCenter, false, "NSStatusItem VisibleCC " + *unit.moduleName};
    }
    if (unit.ownerBelow27 == kSpotlight) {
        return VisibilityDefault{kSpotlight, false,
                                 on15 ? "NSStatusItem Visible Item-0" : "NSStatusItem VisibleCC Item-0"};
    }
    // Siri has a default only on 26; on 15 it falls through to none.
    if (!on15 && unit.ownerBelow27 == kSystemUIServer) {
        return VisibilityDefault{"com.apple.Siri", false, "StatusMenuVisible"};
    }
    return std::nullopt;
}

// Only on 15: the older key form, always with the flag clear.
std::optional<VisibilityDefault> legacyVisibilityDefault(const Unit& unit, const OSVersionFlags& flags) {
    if (flags.tabulatedRelease() != MacOSRelease::macOS15) {
        return std::nullopt;
    }
    if (unit.moduleName) {
        return VisibilityDefault{kControlCenter, false, "NSStatusItem Visible " + *unit.moduleName};
    }
    if (unit.ownerBelow27 == kSpotlight) {
        return VisibilityDefault{kSpotlight, false, "NSStatusItem Visible Item-0"};
    }
    return std::nullopt;
}

// Both texts must be present. In the table only "user" sets `neverCaptured`, and it matches by
// exact identifier with either owner, ignoring case.
bool isNeverCaptured(const std::optional<std::string>& owner, const std::optional<std::string>& identifier) {
    if (!owner || !identifier) {
        return false;
    }
    for (const Unit& candidate : all()) {
        if (!candidate.neverCaptured || !candidate.identifier || *candidate.identifier != *identifier) {
            continue;
        }
        if (equalsIgnoringCase(candidate.ownerBelow27, *owner) ||
            (candidate.owner27 && equalsIgnoringCase(*candidate.owner27, *owner))) {
            return true;
        }
    }
    return false;
}

// Returns true only with at least two reads strictly after `after`, at least one owner pid, no pid
// of 0, and no such read listing any owner pid as unresponsive. Reads at 1, 2 and 3 with `after` 1
// leave two later reads.
bool readsAreTrusted(const std::vector<pid_t>& ownerPIDs, const std::vector<StableRead>& reads, Date after) {
    std::vector<const StableRead*> later;
    for (const StableRead& read : reads) {
        if (read.at > after) {
            later.push_back(&read);
        }
    }
    if (later.size() < 2) {
        return false;
    }
    if (ownerPIDs.empty()) {
        return false;
    }
    for (pid_t pid : ownerPIDs) {
        if (pid == 0) {
            return false;
        }
    }
    for (const StableRead* read : later) {
        for (pid_t pid : ownerPIDs) {
            if (read->unresponsive.count(pid) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace ombrix::SystemItemUnits

std::size_t std::hash<ombrix::SystemItemUnits::Kind27>::operator()(
    const ombrix::SystemItemUnits::Kind27& kind) const noexcept {
    // The case, code and bundle ID are hashed together whichever case is held.
    return ombrix::ValueHash::all(kind.kind, kind.code, kind.bundleID);
}

std::size_t std::hash<ombrix::SystemItemUnits::Unit>::operator()(
    const ombrix::SystemItemUnits::Unit& unit) const noexcept {
    using ombrix::ValueHash::combine;
    using ombrix::ValueHash::of;
    // A std::set visits its elements in order, so equal sets hash alike.
    std::size_t immovableOn = unit.immovableOn.size();
    for (ombrix::MacOSRelease release : unit.immovableOn) {
        combine(immovableOn, of(release));
    }
    // Every field of `Unit` enters the hash, with the set first folded into a single value.
    return ombrix::ValueHash::all(unit.id, unit.ownerBelow27, unit.owner27, unit.identifier, unit.nameKey,
                                  unit.symbol, unit.moduleName, unit.gate15, unit.gate26, unit.gate27,
                                  unit.measuredMinor27, unit.kind27, unit.byHostKey27, immovableOn,
                                  unit.neverCaptured);
}
