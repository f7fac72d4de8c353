/*
 * Implements the panel document's normalisation, its reconciliation with the set of hidden owners,
 * its read-only lookups, the diagnostics line and the in-place edits. Anonymous helpers find
 * groups by exact id, clean a group's grid and theme, and turn the layout, sort and counts into
 * the words of the diagnostics line. `normalized` and `reconciled` work on a copy and return it,
 * while the edits change the document they are called on and leave normalising to the caller.
 * Group lookups by id go through `indexOf`, so a repeated id always resolves to the first group
 * carrying it.
 */
#include "config/panel_config.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "config/merged_order.h"

namespace ombrix {

namespace {

// Only a group's own fixed grid is clamped; an absent layout or an automatic grid is left alone,
// so the group still falls back to the document's layout.
void clampFixedGrid(std::optional<LayoutChoice>& layout) {
    if (layout && layout->fixedGrid) {
        layout->fixedGrid = layout->fixedGrid->clamped();
    }
}

// A present theme is replaced by its cleaned form; an absent theme stays absent, so the group
// keeps using the document's theme.
void cleanTheme(std::optional<ThemeChoice>& theme) {
    if (theme) {
        theme = theme->cleaned();
    }
}

// The index of the first group whose id is exactly `id`.
std::optional<std::size_t> indexOf(const std::vector<Ombrix>& groups, std::string_view id) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

// The pointer refers into `groups`, so it stops being valid once the vector grows or shrinks;
// callers use it straight away.
Ombrix* groupWithID(std::vector<Ombrix>& groups, std::string_view id) {
    auto index = indexOf(groups, id);
    return index ? &groups[*index] : nullptr;
}

// Zero takes the plural like any count but one: (1, "app", "apps") gives "1 app", (0, ...) gives
// "0 apps" and (3, ...) gives "3 apps".
std::string countText(std::size_t count, std::string_view one, std::string_view many) {
    return count == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", count, many);
}

std::string_view onOff(bool on) {
    return on ? "on" : "off";
}

// A list layout is described by its style alone, so its grid, overflow and page axis never show. A
// grid with no fixed shape that scrolls vertically gives "grid automatic, scroll down"; a fixed
// shape is written columns first, then rows.
std::string layoutText(const LayoutChoice& layout) {
    if (layout.style == PanelStyle::list) {
        return "list";
    }
    std::string size = layout.fixedGrid
                           ? fmt::format("{}\u00d7{}", layout.fixedGrid->columns, layout.fixedGrid->rows)
                           : std::string("automatic");
    std::string_view overflow;
    switch (layout.overflow) {
        case PanelOverflow::scrollVertical:
            overflow = "scroll down";
            break;
        case PanelOverflow::scrollHorizontal:
            overflow = "scroll sideways";
            break;
        case PanelOverflow::pages:
            // Pages along any axis other than vertical are described simply as "pages".
            overflow = layout.pageAxis == PanelAxis::vertical ? "pages up and down" : "pages";
            break;
    }
    return fmt::format("grid {}, {}", size, overflow);
}

std::string_view sortText(PanelSort sort) {
    switch (sort) {
        case PanelSort::alphabetical:
            return "alphabetical order";
        case PanelSort::menuBar:
            return "menu bar order";
        case PanelSort::custom:
            return "custom order";
    }
    // Reached only when `sort` holds a value outside the three enumerators; it then reads like the
    // alphabetical default.
    return "alphabetical order";
}

}  // namespace

// Normalisation and reconciliation.

PanelConfig PanelConfig::normalized() const {
    // Every step below changes this copy; `*this` stays as it was.
    PanelConfig result = *this;

    // One set of seen owners for the whole document: an owner listed in two groups stays only in the
    // earlier one, even when the later one is "main".
    std::unordered_set<std::string> seen;
    for (Ombrix& group : result.ombrixs) {
        std::vector<std::string> kept;
        kept.reserve(group.entries.size());
        for (std::string& entry : group.entries) {
            // An empty entry is dropped without being recorded in `seen`, and an entry already
            // seen in this or an earlier group is dropped too; e.g. groups [a, "", a] and [a, b]
            // become [a] and [b].
            if (!entry.empty() && seen.insert(entry).second) {
                kept.push_back(std::move(entry));
            }
        }
        group.entries = std::move(kept);
        clampFixedGrid(group.layout);
        cleanTheme(group.theme);
    }

    // The first group with id "main" becomes the main group wherever it stands; when there is none
    // a fresh main group is made, so the result always starts with one.
    const std::optional<std::size_t> mainIndex = indexOf(result.ombrixs, Ombrix::kMainID);
    Ombrix main = mainIndex ? std::move(result.ombrixs[*mainIndex]) : Ombrix::makeMain();
    std::vector<Ombrix> kept;
    // Seeded with "main" so that any later group also called "main" counts as a repeat and is
    // folded into the main group.
    std::unordered_set<std::string> usedIDs{std::string(Ombrix::kMainID)};
    for (std::size_t i = 0; i < result.ombrixs.size(); ++i) {
        // Comparing with the optional `mainIndex` is false when it is empty, so no group is
        // skipped when the main group was made fresh.
        if (i == mainIndex) {
            continue;
        }
        Ombrix& group = result.ombrixs[i];
        // A group with an empty or repeated id loses its name, icon, layout, theme, sort and
        // shortcut. Its entries are appended after the main group's, and since entries were
        // already made unique across all groups, the append keeps them unique.
        if (!group.id.empty() && usedIDs.insert(group.id).second) {
            kept.push_back(std::move(group));
        } else {
            // Only the entries of a group without an id of its own survive, in the main group.
            main.entries.insert(main.entries.end(), std::make_move_iterator(group.entries.begin()),
                                std::make_move_iterator(group.entries.end()));
        }
    }
    // Rebuilds the list as the main group first, then the kept groups in their earlier relative
    // order; e.g. [x, main, y] becomes [main, x, y].
    result.ombrixs.clear();
    result.ombrixs.push_back(std::move(main));
    result.ombrixs.insert(result.ombrixs.end(), std::make_move_iterator(kept.begin()),
                          std::make_move_iterator(kept.end()));

    // The document's layout is always present, so only its fixed grid can need clamping.
    if (result.layout.fixedGrid) {
        result.layout.fixedGrid = result.layout.fixedGrid->clamped();
    }
    cleanTheme(result.theme);

    // An override whose `normalized()` gives nothing is left out of the new map instead of being
    // kept empty.
    std::map<std::string, AppOverride> overrides;
    for (const auto& [ownerID, choices] : result.appOverrides) {
        if (auto cleaned = choices.normalized()) {
            overrides.emplace(ownerID, std::move(*cleaned));
        }
    }
    result.appOverrides = std::move(overrides);

    if (result.notifications) {
        // The colour takes its `finite()` form before the default comparison, so the comparison
        // sees the value that will be stored.
        if (result.notifications->color) {
            result.notifications->color = result.notifications->color->finite();
        }
        // Settings equal to the defaults are removed, which keeps `notifications` absent in that
        // case, as the document invariant requires.
        if (*result.notifications == NotificationSettings{}) {
            result.notifications.reset();
        }
    }
    return result;
}

PanelConfig PanelConfig::reconciled(const std::set<std::string>& hidden) const {
    PanelConfig result = *this;
    // With no groups, `ombrixIndex` would return 0 into an empty vector below, so a main group is
    // added first.
    if (result.ombrixs.empty()) {
        result.ombrixs.push_back(Ombrix::makeMain());
    }
    // `seen` spans every group, so an owner listed twice keeps only its first place; after the
    // loop it holds exactly the hidden owners the document already lists.
    std::unordered_set<std::string> seen;
    for (Ombrix& group : result.ombrixs) {
        std::erase_if(group.entries, [&](const std::string& entry) {
            // The `hidden` test runs first, so an owner that is not hidden is removed without ever
            // being added to `seen`.
            return !hidden.contains(entry) || !seen.insert(entry).second;
        });
    }
    // A std::set iterates in ascending byte order, which for UTF-8 is code point order.
    Ombrix& receiving = result.ombrixs[result.ombrixIndex(result.newAppsOmbrixID)];
    // Unlisted hidden owners are appended after the receiving group's current entries; e.g. hidden
    // {c, a, b} with only b listed appends a, then c.
    for (const std::string& owner : hidden) {
        if (!seen.contains(owner)) {
            receiving.entries.push_back(owner);
        }
    }
    return result;
}

// Lookups.

std::optional<Ombrix> PanelConfig::ombrix(std::string_view id) const {
    // A copy is returned, so changing it does not reach the document.
    if (auto index = indexOf(ombrixs, id)) {
        return ombrixs[*index];
    }
    return std::nullopt;
}

// An absent id and an id no group has both lead to the main group. With no groups the 0 returned
// is not a valid index, which is why `reconciled` and `addOwner` add a main group before calling
// this.
std::size_t PanelConfig::ombrixIndex(const std::optional<std::string>& id) const {
    if (id) {
        if (auto index = indexOf(ombrixs, *id)) {
            return *index;
        }
    }
    return indexOf(ombrixs, Ombrix::kMainID).value_or(0);
}

// Owners listed in more than one group appear as often as they are listed; after normalisation
// there are no such repeats.
std::vector<std::string> PanelConfig::allEntries() const {
    std::vector<std::string> result;
    for (const Ombrix& group : ombrixs) {
        result.insert(result.end(), group.entries.begin(), group.entries.end());
    }
    return result;
}

// Scans every group's entries in order and answers with the id of the first match, or nothing when
// no group lists the owner.
std::optional<std::string> PanelConfig::ombrixID(std::string_view ownerID) const {
    for (const Ombrix& group : ombrixs) {
        if (std::find(group.entries.begin(), group.entries.end(), ownerID) != group.entries.end()) {
            return group.id;
        }
    }
    return std::nullopt;
}

NotificationSettings PanelConfig::notificationSettings() const {
    return notifications.value_or(NotificationSettings{});
}

std::string PanelConfig::diagnosticsSummary(const ThemeDescription& describeTheme) const {
    // Layout, sort and shortcut are taken from the first group, which after normalisation is the
    // main group; with no groups the document's layout, alphabetical sort and the standard
    // shortcut are reported.
    const Ombrix* first = ombrixs.empty() ? nullptr : &ombrixs.front();
    const LayoutChoice& layoutInForce = first && first->layout ? *first->layout : layout;
    const PanelSort sort = first ? first->sort : PanelSort::alphabetical;
    const ShortcutChoice::Kind shortcut = first ? first->shortcut.kind : ShortcutChoice::Kind::standard;

    // An override that carries both a label and an icon counts once in each tally.
    const std::size_t labels = std::count_if(appOverrides.begin(), appOverrides.end(),
                                             [](const auto& pair) { return pair.second.label.has_value(); });
    const std::size_t icons = std::count_if(appOverrides.begin(), appOverrides.end(),
                                            [](const auto& pair) { return pair.second.icon.has_value(); });

    const auto mainIndex = indexOf(ombrixs, Ombrix::kMainID);
    // The theme, unlike the layout, is looked up by the id "main", and only an own theme of that
    // group replaces the document's theme.
    const std::optional<ThemeChoice>& themeInForce =
        mainIndex && ombrixs[*mainIndex].theme ? ombrixs[*mainIndex].theme : theme;

    // The app count comes from `allEntries`, so an owner listed in two groups counts twice; "+"
    // and "filter" report the two switches as on or off.
    return fmt::format("Panel: {}, {}, {}, {}, {}, + {}, filter {}, shortcut {}, names {}, icons {}, {}",
                       layoutText(layoutInForce), storedName(layoutInForce.cellSize), sortText(sort),
                       countText(ombrixs.size(), "ombrix", "ombrixs"),
                       countText(allEntries().size(), "app", "apps"), onOff(showsAddCell),
                       onOff(filtersWhileTyping), storedName(shortcut), labels, icons,
                       describeTheme(themeInForce));
}

// Edits.

void PanelConfig::addOwner(const std::string& ownerID, const std::optional<std::string>& groupID) {
    // An owner already listed anywhere stays put, also when `groupID` names a different group.
    if (ombrixID(ownerID)) {
        return;
    }
    // Guarantees that `ombrixIndex` below returns a valid index.
    if (ombrixs.empty()) {
        ombrixs.push_back(Ombrix::makeMain());
    }
    // A given group that does not exist goes straight to "main", not to `newAppsOmbrixID`.
    const std::optional<std::string>& target = groupID ? groupID : newAppsOmbrixID;
    ombrixs[ombrixIndex(target)].entries.push_back(ownerID);
}

void PanelConfig::removeOwner(std::string_view ownerID) {
    // `std::erase` removes every matching entry in every group, so repeats go too.
    for (Ombrix& group : ombrixs) {
        std::erase(group.entries, ownerID);
    }
}

void PanelConfig::replaceEntry(std::string_view oldID, const std::string& newID) {
    // Checked once before the loop: when some group already lists `newID`, every `oldID` is
    // removed rather than renamed, so the rename does not add a second listing of `newID`.
    const bool newIsListed = ombrixID(newID).has_value();
    for (Ombrix& group : ombrixs) {
        if (newIsListed) {
            std::erase(group.entries, oldID);
        } else {
            std::replace(group.entries.begin(), group.entries.end(), std::string(oldID), newID);
        }
    }
}

// The requested order is first cut down to owners the group lists, each at most once, and then
// merged with the current entries. E.g. entries [a, b, c, d] and order [d, x, b, d] give filtered
// [d, b], and the merge yields [a, d, b, c].
void PanelConfig::setEntryOrder(const std::vector<std::string>& order, std::string_view groupID) {
    Ombrix* target = groupWithID(ombrixs, groupID);
    if (target == nullptr) {
        return;
    }
    const std::unordered_set<std::string> listed(target->entries.begin(), target->entries.end());
    std::unordered_set<std::string> taken;
    std::vector<std::string> filtered;
    for (const std::string& owner : order) {
        if (listed.contains(owner) && taken.insert(owner).second) {
            filtered.push_back(owner);
        }
    }
    target->entries = mergedOrder(target->entries, filtered);
    // Set even when the order names none of the group's owners; the merge then returns the entries
    // unchanged.
    target->sort = PanelSort::custom;
}

void PanelConfig::setSort(PanelSort sort, std::string_view groupID) {
    if (Ombrix* target = groupWithID(ombrixs, groupID)) {
        target->sort = sort;
    }
}

// Creates an empty override when the owner has none. On clears `showsDot` so the global setting
// applies again, which can leave a badge with no field for normalisation to drop; off stores an
// explicit false. The badge's other fields are kept.
void PanelConfig::setShowsNotifications(bool on, const std::string& ownerID) {
    AppOverride& choices = appOverrides[ownerID];
    BadgeSetting badge = choices.badge.value_or(BadgeSetting{});
    badge.showsDot = on ? std::nullopt : std::optional<bool>(false);
    choices.badge = badge;
}

void PanelConfig::setMainTheme(const std::optional<ThemeChoice>& newTheme) {
    Ombrix* main = groupWithID(ombrixs, Ombrix::kMainID);
    // Which target gets written depends on whether the main group has its own theme right now. An
    // absent `newTheme` then becomes a default theme whose preset is the system preset, so the
    // main group keeps an own theme.
    if (main != nullptr && main->theme) {
        ThemeChoice systemTheme;
        systemTheme.preset = std::string(ThemeChoice::kSystemPreset);
        main->theme = newTheme.value_or(systemTheme);
    } else {
        theme = newTheme;
    }
}

}  // namespace ombrix
