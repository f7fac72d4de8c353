// The panel document: the person's whole panel setup as one value.
//
// `PanelConfig` holds the groups of hidden owners and their order, the panel's layout and theme, two
// behaviour switches, the names, pictures and badges per app and how notifications of hidden apps are
// signalled. `Preferences` keeps one in memory and stores it as JSON under "ox.panel.config"
// (`PanelConfigCoding`).
//
// It is a plain value: a change is made on a copy, which is normalised and assigned back whole. Every
// operation here is a pure function of the value (or an in-place change of a copy); none normalises,
// saves, logs or fails, and all may run on any thread (the system calls them on the main thread).
//
// After `normalized()` a document holds these invariants, which every reader may rely on:
//  - `ombrixs` is never empty and its first group has the id "main"; every other id is non-empty and
//    occurs once;
//  - no entry is empty and an owner identifier occurs at most once in all groups together;
//  - every fixed grid has columns and rows in 1...8;
//  - no number anywhere is a NaN or an infinity, and no theme holds a neutral adjustment or an empty
//    adjustments map;
//  - every override has a field, no override's badge is empty and no override's icon is automatic;
//  - `notifications` is absent or differs from the default notification settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/app_override.h"
#include "config/layout_choice.h"
#include "config/notification_settings.h"
#include "config/ombrix.h"
#include "config/stored_enum.h"
#include "config/theme_choice.h"

namespace ombrix {

// How the groups are presented; stored and written back unchanged.
enum class PanelPresentation { separateIcons, tabStrip };

// A default-constructed document is the default document.
struct PanelConfig {
    // Every document this version creates carries this version; 2 or more was written by a newer one.
    static constexpr int64_t kCurrentVersion = 1;

    int64_t version = kCurrentVersion;
    std::vector<Ombrix> ombrixs{Ombrix::makeMain()};
    // Used by every group without a layout of its own.
    LayoutChoice layout;
    // Used by every group without a theme of its own.
    std::optional<ThemeChoice> theme;
    PanelPresentation presentation = PanelPresentation::separateIcons;
    bool showsAddCell = true;
    bool filtersWhileTyping = true;
    // The group that receives owners that become hidden; absent or unknown: the main group.
    std::optional<std::string> newAppsOmbrixID;
    // Keyed by owner identifier.
    std::map<std::string, AppOverride> appOverrides;
    // Absent: the default notification settings.
    std::optional<NotificationSettings> notifications;

    bool operator==(const PanelConfig&) const = default;

    // Used when nothing is stored or the stored document cannot be read, and the starting point from
    // which a stored document is read.
    static PanelConfig defaultDocument() { return {}; }

    // Normalisation and reconciliation.

    // The document in its invariant form (above); applying it to its own result changes nothing.
    PanelConfig normalized() const;
    // Entries agree with the hidden owners `hidden`: owners not in it are dropped (first occurrence wins
    // for those in it), and hidden owners the document lacks are appended, sorted, to the group that
    // receives new owners. Does not normalise.
    PanelConfig reconciled(const std::set<std::string>& hidden) const;

    // Lookups.

    // What the panel, the chevron, the notification signals, the themes, the panel shortcut and the
    // Settings tabs act on: the document itself.
    const PanelConfig& inForce() const { return *this; }
    // A copy of the first group whose id is exactly `id`.
    std::optional<Ombrix> ombrix(std::string_view id) const;
    // The index of the group that receives owners for `id`: the first group with that id; else the first
    // group "main"; else the first group (also 0 when there is no group).
    std::size_t ombrixIndex(const std::optional<std::string>& id) const;
    // Every group's entries, groups in order.
    std::vector<std::string> allEntries() const;
    // The id of the first group listing `ownerID`.
    std::optional<std::string> ombrixID(std::string_view ownerID) const;
    // `notifications`, or the default notification settings when it is absent.
    NotificationSettings notificationSettings() const;
    // Writes the theme part of the diagnostics line from the theme in force (which may be absent). The
    // panel themes own that text (`PanelTheme::diagnosticsDescription`); they build on the document, so
    // the report hands the rule in rather than the document reaching up to them.
    using ThemeDescription = std::function<std::string(const std::optional<ThemeChoice>&)>;
    // The one-line text of the diagnostics report; its last part is `describeTheme` of the main group's
    // own theme when it has one, else of the document's theme.
    std::string diagnosticsSummary(const ThemeDescription& describeTheme) const;

    // Edits, applied in place to a copy that the caller then normalises.

    // Appends the owner to the receiving group for `groupID` when given, else for `newAppsOmbrixID`; an
    // owner some group already lists stays where it is.
    void addOwner(const std::string& ownerID, const std::optional<std::string>& groupID = std::nullopt);
    // Removes every occurrence; groups stay, also when left empty.
    void removeOwner(std::string_view ownerID);
    // `newID` takes the old one's place, or the old one just goes when some group lists `newID` already.
    void replaceEntry(std::string_view oldID, const std::string& newID);
    // The group's owners named in `order` take that order; the others keep their places among them.
    // The group's sort becomes custom. Nothing changes for an unknown group.
    void setEntryOrder(const std::vector<std::string>& order, std::string_view groupID);
    void setSort(PanelSort sort, std::string_view groupID);
    // Switches the owner's notification dot on (follows the global setting) or off.
    void setShowsNotifications(bool on, const std::string& ownerID);
    // Sets the main group's own theme when it has one (absent then means the "system" preset, so it
    // does not fall back to the document's theme), else the document's theme.
    void setMainTheme(const std::optional<ThemeChoice>& theme);
};

template <>
struct StoredEnum<PanelPresentation> {
    static constexpr std::array<std::pair<PanelPresentation, std::string_view>, 2> cases{{
        {PanelPresentation::separateIcons, "separateIcons"},
        {PanelPresentation::tabStrip, "tabStrip"},
    }};
};

}  // namespace ombrix
