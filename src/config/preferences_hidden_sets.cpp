// The hidden sets and the panel document kept in step, and the document edits other subsystems make.
#include <string_view>
#include <utility>

#include "config/preferences.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Marks the sets as being copied out of the document for as long as it lives.
class AssigningFromConfig {
public:
    // Saves the flag's earlier value rather than assuming false, so a guard nested inside another
    // one leaves the flag true until the outer guard ends.
    explicit AssigningFromConfig(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    AssigningFromConfig(const AssigningFromConfig&) = delete;
    AssigningFromConfig& operator=(const AssigningFromConfig&) = delete;
    // Restores the saved value when the guard leaves scope, including when an exception unwinds
    // through it.
    ~AssigningFromConfig() { flag_ = previous_; }

private:
    bool& flag_;
    bool previous_;
};

// The owner's override, an empty one when it has none.
AppOverride& overrideOf(PanelConfig& config, const std::string& ownerID) {
    // Indexing creates an override for an owner that has none, so the edit that follows always has
    // an entry to write into.
    return config.appOverrides[ownerID];
}

void setLabel(PanelConfig& config, const std::string& ownerID, const std::optional<std::string>& label) {
    overrideOf(config, ownerID).label = label;
}

// Returns the first group with the main ID, or null when there is none; callers then skip their
// edit, and editPanelConfig finds the document unchanged and writes nothing.
Ombrix* firstMainGroup(PanelConfig& config) {
    for (Ombrix& group : config.ombrixs) {
        if (group.id == Ombrix::kMainID) {
            return &group;
        }
    }
    return nullptr;
}

}  // namespace

// Owner IDs always belong in the document. With the separator mechanism, a system item belongs
// unless its unit is known and not offered, so an unknown system ID counts. Without it, only a
// known unit whose gate is hideable counts.
bool Preferences::isDocumentEntry(const std::string& id) const {
    if (!Preferences::isSystemItemID(id)) {
        return true;
    }
    const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(id);
    if (flags_.usesSeparatorMechanism()) {
        return !unit || unit->gate(flags_) != SystemItemUnits::Gate::notOffered;
    }
    return unit && unit->gate(flags_) == SystemItemUnits::Gate::hideable;
}

// Every hidden owner, plus only those hidden system items that isDocumentEntry places in the
// document; syncPanelConfigFromHidden reconciles the document against this set.
Preferences::IDSet Preferences::documentEntries() const {
    IDSet entries = hiddenOwnerIDs_.peek();
    for (const std::string& id : hiddenSystemItemIDs_.peek()) {
        if (isDocumentEntry(id)) {
            entries.insert(id);
        }
    }
    return entries;
}

// Each ID is looked up only in the set that matches its kind.
bool Preferences::isHidden(const std::string& id) const {
    return Preferences::isSystemItemID(id) ? hiddenSystemItemIDs().contains(id)
                                           : hiddenOwnerIDs().contains(id);
}

// Returns early when the ID is already in the requested state. Document entries change through the
// panel document, which then rebuilds both sets; any other system item only changes the system
// set.
void Preferences::setHidden(const std::string& id, bool hidden) {
    if (isHidden(id) == hidden) {
        return;
    }
    if (!Preferences::isSystemItemID(id) || isDocumentEntry(id)) {
        placeOwner(id, hidden);
        return;
    }
    IDSet systems = hiddenSystemItemIDs_.peek();
    if (hidden) {
        systems.insert(id);
    } else {
        systems.erase(id);
    }
    setHiddenSystemItemIDs(std::move(systems));
}

void Preferences::placeOwner(const std::string& id, bool hidden) {
    editPanelConfig([&](PanelConfig& config) {
        if (hidden) {
            config.addOwner(id);
        } else {
            config.removeOwner(id);
        }
    });
}

// Works on a copy so the stored document stays untouched until the edited copy is normalised and
// found to differ; after saving, both hidden sets are rebuilt from the document.
void Preferences::editPanelConfig(const Change& change) {
    PanelConfig edited = panelConfig_.peek();
    change(edited);
    edited = edited.normalized();
    // Comparing after normalisation means an edit that normalisation undoes neither saves nor
    // reassigns the hidden sets.
    if (edited == panelConfig_.peek()) {
        return;
    }
    setPanelConfig(std::move(edited));
    savePanelConfig();

    IDSet owners;
    IDSet systems;
    // Splits the document's entries by kind into the two new sets.
    for (std::string& entry : panelConfig_.peek().allEntries()) {
        (Preferences::isSystemItemID(entry) ? systems : owners).insert(std::move(entry));
    }
    // System items hidden outside the document stay hidden.
    for (const std::string& id : hiddenSystemItemIDs_.peek()) {
        // These system items are never entries, so without this loop rebuilding from the document
        // would unhide them.
        if (!isDocumentEntry(id)) {
            systems.insert(id);
        }
    }
    // While the guard lives, syncPanelConfigFromHidden returns at once, so assigning the sets
    // cannot reconcile the document against half-updated sets.
    AssigningFromConfig assigning(isAssigningFromConfig_);
    // The owner set is replaced as a whole, so after any edit it holds exactly the owners the
    // document lists.
    setHiddenOwnerIDs(std::move(owners));
    setHiddenSystemItemIDs(std::move(systems));
}

void Preferences::editPanelConfig(const std::string& ownerID, const OwnerChange& change) {
    editPanelConfig([&](PanelConfig& config) { change(config, ownerID); });
}

// Pushes the hidden sets into the document, saving only when reconciliation changes it; it does
// nothing while editPanelConfig is assigning the sets from the document.
void Preferences::syncPanelConfigFromHidden() {
    if (isAssigningFromConfig_) {
        return;
    }
    PanelConfig reconciled = panelConfig_.peek().reconciled(documentEntries());
    if (reconciled == panelConfig_.peek()) {
        return;
    }
    setPanelConfig(std::move(reconciled));
    savePanelConfig();
}

void Preferences::migrateSpotlightOwner() {
    std::vector<std::string> oldOwners;
    // Collects every letter-case variant of the old owner ID, because each one may be a separate
    // entry needing replacement.
    for (const std::string& id : hiddenOwnerIDs_.peek()) {
        if (unicode::equalsIgnoringCase(id, kOldSpotlightOwner)) {
            oldOwners.push_back(id);
        }
    }
    // Skipped with the separator mechanism, when there is no old entry, or when the document is
    // read-only.
    if (flags_.usesSeparatorMechanism() || oldOwners.empty() || isPanelConfigReadOnly_) {
        return;
    }
    const std::optional<SystemItemUnits::Unit> spotlight = SystemItemUnits::unit(kSpotlightUnitID);
    // Replaces entries only when the Spotlight unit is known and hideable, the same test
    // isDocumentEntry applies without the separator mechanism.
    if (!spotlight || spotlight->gate(flags_) != SystemItemUnits::Gate::hideable) {
        return;
    }
    // The edit replaces entries in the document; editPanelConfig then rebuilds both hidden sets
    // from the result.
    editPanelConfig([&](PanelConfig& config) {
        for (const std::string& old : oldOwners) {
            config.replaceEntry(old, kSpotlightUnitID);
        }
    });
}

// An absent label clears the owner's label; the override is created if it is missing.
void Preferences::setPanelLabel(const std::optional<std::string>& label, const std::string& ownerID) {
    editPanelConfig([&](PanelConfig& config) { setLabel(config, ownerID, label); });
}

void Preferences::setEditorLabel(const std::optional<std::string>& label, const std::string& ownerID) {
    editPanelConfig([&](PanelConfig& config) { setLabel(config, ownerID, label); });
}

void Preferences::setCustomIcon(const std::optional<IconChoice>& icon, const std::string& ownerID) {
    editPanelConfig([&](PanelConfig& config) { overrideOf(config, ownerID).icon = icon; });
}

// Returns without creating an override when the owner has none, and leaves every other field of an
// existing one, such as its badge, as it is.
void Preferences::resetNameAndIcon(const std::string& ownerID) {
    editPanelConfig([&](PanelConfig& config) {
        auto found = config.appOverrides.find(ownerID);
        if (found == config.appOverrides.end()) {
            return;
        }
        found->second.label.reset();
        found->second.icon.reset();
    });
}

void Preferences::setEntryOrder(const std::vector<std::string>& order, const std::string& ombrixID) {
    editPanelConfig([&](PanelConfig& config) { config.setEntryOrder(order, ombrixID); });
}

void Preferences::setSort(PanelSort sort, const std::string& ombrixID) {
    editPanelConfig([&](PanelConfig& config) { config.setSort(sort, ombrixID); });
}

// Changes only the first main group; with no main group the document stays unchanged.
void Preferences::setMainSort(PanelSort sort) {
    editPanelConfig([&](PanelConfig& config) {
        if (Ombrix* main = firstMainGroup(config)) {
            main->sort = sort;
        }
    });
}

void Preferences::setShowsDot(bool shows, const std::string& ownerID) {
    editPanelConfig([&](PanelConfig& config) { config.setShowsNotifications(shows, ownerID); });
}

void Preferences::toggleReactionsPaused() {
    editNotificationSettings(
        [](NotificationSettings& settings) { settings.reactionsPaused = !settings.reactionsPaused; });
}

void Preferences::setMainTheme(const std::optional<ThemeChoice>& theme) {
    editPanelConfig([&](PanelConfig& config) { config.setMainTheme(theme); });
}

// Sets the shortcut on the first group in the list, whatever its ID.
void Preferences::setPanelShortcut(const ShortcutChoice& shortcut) {
    editPanelConfig([&](PanelConfig& config) {
        // Normalisation and reconciliation leave at least one group; an edit must not assume it though.
        if (!config.ombrixs.empty()) {
            config.ombrixs.front().shortcut = shortcut;
        }
    });
}

// Starts from what config.notificationSettings() gives and stores the whole edited struct into
// notifications, so each edit writes every field, not only the one that changed.
void Preferences::editNotificationSettings(const std::function<void(NotificationSettings&)>& change) {
    editPanelConfig([&](PanelConfig& config) {
        NotificationSettings settings = config.notificationSettings();
        change(settings);
        config.notifications = settings;
    });
}

void Preferences::editBadge(const std::string& ownerID, const std::function<void(BadgeSetting&)>& change) {
    editPanelConfig([&](PanelConfig& config) {
        AppOverride& appOverride = overrideOf(config, ownerID);
        // An owner with no badge starts from a default BadgeSetting, which is stored after the
        // change.
        BadgeSetting badge = appOverride.badge.value_or(BadgeSetting{});
        change(badge);
        appOverride.badge = badge;
    });
}

void Preferences::editMainLayout(const std::function<void(LayoutChoice&)>& change) {
    editPanelConfig([&](PanelConfig& config) {
        Ombrix* main = firstMainGroup(config);
        // Edits the main group's own layout when it has one, otherwise the document-wide layout.
        if (main && main->layout) {
            change(*main->layout);
        } else {
            change(config.layout);
        }
    });
}

void Preferences::setShowsAddCell(bool shows) {
    editPanelConfig([&](PanelConfig& config) { config.showsAddCell = shows; });
}

void Preferences::setFiltersWhileTyping(bool filters) {
    editPanelConfig([&](PanelConfig& config) { config.filtersWhileTyping = filters; });
}

}  // namespace ombrix
