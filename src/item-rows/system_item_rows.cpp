/*
 * Builds the System Items rows and the macOS 27 panel cells from the table of system item units.
 * `rows` first gathers which units were seen: the ledger's keys when the restriction service is in
 * use, else the units matched from the reading's records. It then walks every unit in table order,
 * filters by the shown name, and builds each row through the helper for the running version.
 * `panelCells27` walks the ledger keys in their own order and keeps a cell by gate. Names and
 * captions come from the string catalog.
 */
#include "item-rows/system_item_rows.h"

#include <array>
#include <utility>

#include "item-rows/app_hiding_rows.h"
#include "menubar/os_version_flags.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix::SystemItemRows {

namespace {

// Unit id and string-catalog key of every system item that has a name of its own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kNameKeys{{
    {"system:sound", "system.name.sound"},
    {"system:focus", "system.name.focus"},
    {"system:display", "system.name.display"},
    {"system:screen-mirroring", "system.name.screenMirroring"},
    {"system:now-playing", "system.name.nowPlaying"},
    {"system:user", "system.name.fastUserSwitching"},
    {"system:spotlight", "system.name.spotlight"},
    {"system:siri", "system.name.siri"},
    {"system:wifi", "system.name.wifi"},
    {"system:battery", "system.name.battery"},
    {"system:bluetooth", "system.name.bluetooth"},
}};

// Text for a search that also ignores hyphens: "wi-fi" finds "Wi‑Fi" and "sıri" finds "Siri".
std::string searchForm(std::string_view text) {
    // Starts from the app-hiding search form, then drops hyphens so spelling with or without one
    // makes no difference.
    std::string result = AppHidingRows::searchForm(text);
    // Both the ASCII hyphen and the non-breaking hyphen U+2011 are erased.
    for (std::string_view hyphen : {std::string_view("-"), std::string_view("\u2011")}) {
        // The next search starts at `at` itself, not past it, because erasing shifts the following
        // text left into that position.
        for (std::size_t at = result.find(hyphen); at != std::string::npos; at = result.find(hyphen, at)) {
            result.erase(at, hyphen.size());
        }
    }
    return result;
}

// Tries the localized containment check on the raw strings first, and only when it fails compares
// the hyphen-free forms; an empty query keeps every row.
bool passes(const std::string& unitName, std::string_view query) {
    if (query.empty()) {
        return true;
    }
    if (unicode::localizedStandardContains(unitName, query)) {
        return true;
    }
    const std::string folded = searchForm(query);
    return searchForm(unitName).find(folded) != std::string::npos;
}

// The pre-27 row: a locked gate makes a row with its switch on and unchangeable, and the hidden
// set and any removal are not consulted.
Row rowBelow27(const SystemItemUnits::Unit& unit, SystemItemUnits::Gate gate, bool seen,
               const std::set<std::string>& hiddenIDs, const std::optional<std::string>& removalUnitID) {
    Row row;
    row.id = unit.id;
    row.isSeen = seen;
    if (gate == SystemItemUnits::Gate::locked) {
        row.isLocked = true;
        return row;
    }
    // Hidden is checked before the removal, so a hidden item stays changeable, and can be shown
    // again, even while a removal is unresolved.
    if (hiddenIDs.contains(unit.id)) {
        row.isShownInMenuBar = false;
        row.canChange = true;
    } else if (removalUnitID) {
        // While a removal is unresolved no other system item may be hidden.
        row.isHeldByRemoval = true;
    } else {
        row.canChange = true;
    }
    return row;
}

// The macOS 27 row. `isSeen` keeps its default of true, since every listed unit came from the
// ledger. Locked and not-offered gates make no row, so such units never appear in the list.
std::optional<Row> row27(const SystemItemUnits::Unit& unit, SystemItemUnits::Gate gate,
                         const std::set<std::string>& hiddenIDs,
                         const std::set<std::string>& panelExcludedIDs) {
    using Gate = SystemItemUnits::Gate;
    Row row;
    row.id = unit.id;
    const bool hidden = hiddenIDs.contains(unit.id);
    switch (gate) {
        case Gate::hideable: {
            row.isShownInMenuBar = !hidden;
            row.canChange = true;
            const bool isApp = unit.kind27 && unit.kind27->kind == SystemItemUnits::Kind27::Case::app;
            // App-kind units always get the Spotlight caption. Any other hideable unit gets the
            // off caption when hidden and the on caption otherwise.
            row.caption = isApp ? Caption::spotlight : hidden ? Caption::idBackedOff : Caption::idBackedOn;
            return row;
        }
        // Not verified: the switch shows off and `canChange` stays false, so it cannot be turned
        // on.
        case Gate::notVerified:
            row.isShownInMenuBar = false;
            row.caption = Caption::notVerified;
            return row;
        case Gate::macOSHides:
            row.isShownInMenuBar = false;
            // A unit that macOS hides but that is still in the person's hidden set gets the
            // carried-over caption instead.
            row.caption = hidden ? Caption::carriedOver : Caption::macOSHides;
            row.isLeftOutOfPanel = panelExcludedIDs.contains(unit.id);
            return row;
        case Gate::locked:
        case Gate::notOffered:
            break;
    }
    return std::nullopt;
}

}  // namespace

// A linear scan of the eleven-entry table; an id not in it, such as the clock, gives none.
std::optional<std::string> name(std::string_view unitID) {
    for (const auto& [id, key] : kNameKeys) {
        if (id == unitID)
            return localized(key);
    }
    return std::nullopt;
}

std::string text(Caption caption) {
    switch (caption) {
        case Caption::idBackedOn:
            return localized("system.row.caption.27.idBacked.on");
        case Caption::idBackedOff:
            return localized("system.row.caption.27.idBacked.off");
        case Caption::spotlight:
            return localized("system.row.caption.27.spotlight");
        case Caption::macOSHides:
            // The macOSHides caption reads the catalog's "noID" key.
            return localized("system.row.caption.27.noID");
        case Caption::carriedOver:
            return localized("system.row.caption.carriedOver");
        case Caption::notVerified:
            return localized("system.row.caption.27.notVerified");
    }
    // Reached only for a value outside the enumerators, which gives an empty string.
    return {};
}

std::vector<Row> rows(const std::vector<SystemItemUnits::Record>& records,
                      const std::vector<std::string>& ledgerKeys, const OSVersionFlags& flags,
                      const std::set<std::string>& hiddenIDs, const std::optional<std::string>& removalUnitID,
                      const std::set<std::string>& panelExcludedIDs,
                      const std::map<std::string, std::string>& names, std::string_view searchText) {
    using Gate = SystemItemUnits::Gate;
    // The restriction-service flag alone decides between the ledger path and the records path.
    const bool from27 = flags.usesRestrictionService();
    std::set<std::string> seen;
    if (from27) {
        seen.insert(ledgerKeys.begin(), ledgerKeys.end());
    } else {
        // Below 27 only the matched unit ids count; the map's keys are ignored.
        for (const auto& [key, match] : SystemItemUnits::matches(records)) {
            seen.insert(match.unitID);
        }
    }
    // Surrounding whitespace is trimmed, so a query of only spaces behaves as empty and keeps
    // every row.
    const std::string_view query = unicode::trimmingWhitespace(searchText);
    std::vector<Row> result;
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        const bool isSeen = seen.contains(unit.id);
        // Unseen units are skipped, with one exception below 27: the unit of an unresolved removal
        // stays listed with `isSeen` false. For example, a removal of "system:focus" that is
        // absent from the records still makes a held row, as long as its gate is hideable or
        // locked.
        if (!isSeen && (from27 || removalUnitID != unit.id)) {
            continue;
        }
        const auto named = names.find(unit.id);
        // The search runs on the same name the row shows, so filtering matches what the person
        // reads.
        const std::string shownName = named != names.end() ? named->second : unit.id;
        if (!passes(shownName, query)) {
            continue;
        }
        const Gate gate = unit.gate(flags);
        std::optional<Row> row;
        if (from27) {
            row = row27(unit, gate, hiddenIDs, panelExcludedIDs);
        } else if (gate == Gate::hideable || gate == Gate::locked) {
            row = rowBelow27(unit, gate, isSeen, hiddenIDs, removalUnitID);
        }
        if (row) {
            // Both helpers leave `name` empty, so it is filled here from the shown name.
            row->name = shownName;
            result.push_back(std::move(*row));
        }
    }
    return result;
}

// Cells follow the ledger's key order, and a key that appears twice makes two cells.
std::vector<PanelCell27> panelCells27(const std::vector<std::string>& ledgerKeys, const OSVersionFlags& flags,
                                      const std::set<std::string>& omittedUnitIDs, bool showsHidden,
                                      const std::set<std::string>& excludedIDs) {
    using Gate = SystemItemUnits::Gate;
    std::vector<PanelCell27> cells;
    for (const std::string& key : ledgerKeys) {
        const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(key);
        // A ledger key that is no unit makes no cell.
        if (!unit) {
            continue;
        }
        switch (unit->gate(flags)) {
            case Gate::hideable:
                // A hideable item becomes a cell with `isHiddenByMacOS` false only when its id is
                // in `omittedUnitIDs`.
                if (omittedUnitIDs.contains(key)) {
                    cells.push_back({key, false});
                }
                break;
            case Gate::macOSHides:
                // An item that macOS hides becomes a cell with `isHiddenByMacOS` true only while
                // hidden items are shown and it is not in the excluded set.
                if (showsHidden && !excludedIDs.contains(key)) {
                    cells.push_back({key, true});
                }
                break;
            case Gate::locked:
            case Gate::notOffered:
            case Gate::notVerified:
                break;
        }
    }
    return cells;
}

}  // namespace ombrix::SystemItemRows
