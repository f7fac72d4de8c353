// Preferences: every user setting of the system, and the panel document, in memory for the life of the
// process and stored under its own "ox." key in the program's defaults domain.
//
// Ownership and thread. The application's environment builds one at launch on the platform's standard
// defaults with the OS-version flags of the running macOS, and keeps it until the process ends; tests
// build their own on any store and any version. Construction and every member run on the main thread;
// the store is called synchronously from there, and nothing here takes a lock.
//
// Loading. The constructor reads every key once. Each read is lenient: a missing key, a value of the
// wrong kind, or a choice string that names no case (letter case counts) gives the setting's default, and
// that stored value stays as it is until the setting next changes. Loading writes nothing, with two
// exceptions: a panel document that cannot be read is copied once, ever, to "ox.panel.config.unreadable"
// (a later unreadable load keeps the first copy), and a valid Notification Center shortcut is written
// back in its normal form. The document itself is never saved at load.
//
// Writing. A setter that receives the current value does nothing: no notification, no write. A different
// value notifies observers, is stored, and then is written under its key in its stored form (sets as
// arrays sorted ascending; a value that is absent removes its key). Each setting's key is written only by
// this object.
//
// Observation. Every property is observable (observation.h): a read inside tracking registers, and a real
// change fires the tracking once, just before the new value is stored.
//
// The hidden sets and the document. Which owners are hidden is kept twice: in the two hidden sets and as
// the entries of the document's groups. Every change of the document goes through one edit procedure:
// copy, change, normalise, compare, assign, save, and then copy the hidden sets out of the document. A
// change of a hidden set made any other way reconciles the document with the sets. While the sets are
// copied out of the document `isAssigningFromConfig()` is true, which keeps their write rules from
// reconciling the document back. After construction and after every operation the entries of all groups,
// taken once each, are the hidden owners together with the hidden system items that are document entries
// (`isDocumentEntry`).
//
// A document written by a newer version of the system is used in memory and never overwritten in this
// process; edits still change it and the hidden sets in memory, and the hidden sets are still written.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_override.h"
#include "config/icon_choice.h"
#include "config/layout_choice.h"
#include "config/notification_settings.h"
#include "config/ombrix.h"
#include "config/panel_config.h"
#include "config/preference_choices.h"
#include "config/shortcut_choice.h"
#include "config/theme_choice.h"
#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"
#include "runtime/observation.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class Preferences {
public:
    using IDSet = std::set<std::string>;

    static constexpr const char* kHiddenOwnersKey = "ox.hiddenOwners";
    static constexpr const char* kHiddenSystemItemsKey = "ox.systemItems.hidden";
    static constexpr const char* kSystemItemRemovalKey = "ox.systemItems.removed";
    static constexpr const char* kPanelShowsHiddenKey = "ox.systemItems.panelShowsHidden";
    static constexpr const char* kPanelExcludedKey = "ox.systemItems.panelExcluded";
    static constexpr const char* kPanelConfigKey = "ox.panel.config";
    static constexpr const char* kUnreadablePanelConfigKey = "ox.panel.config.unreadable";
    static constexpr const char* kNewAppPolicyKey = "ox.newAppPolicy";
    static constexpr const char* kPrivacyGuardKey = "ox.privacyGuard.enabled";
    static constexpr const char* kClicksHiddenIconsKey = "ox.opener.clicksHiddenIcons";
    static constexpr const char* kOpenStyleKey = "ox.opener.openStyle";
    static constexpr const char* kIconSourceKey = "ox.panel.iconSource";
    static constexpr const char* kMenuBarSymbolKey = "ox.menuBar.symbol";
    static constexpr const char* kNotificationCenterShortcutKey = "ox.shortcut.notificationCenter";

    // The old owner under which Spotlight's icon was hidden before macOS 27 made it a system item.
    static constexpr const char* kOldSpotlightOwner = "com.apple.campo";
    static constexpr const char* kSpotlightUnitID = "system:spotlight";

    // Whether an identifier names a macOS system item rather than an app owner.
    static bool isSystemItemID(std::string_view id) { return id.starts_with(SystemItemUnits::kUnitIDPrefix); }

    // Loads every setting from `defaults` (see the contract above).
    Preferences(std::shared_ptr<UserDefaults> defaults, OSVersionFlags flags);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Settings. Each read registers with the observation that is open.

    // App owners the person hides; never holds a "system:" identifier.
    const IDSet& hiddenOwnerIDs() const { return hiddenOwnerIDs_.get(); }
    // System items the person hides; only "system:" identifiers.
    const IDSet& hiddenSystemItemIDs() const { return hiddenSystemItemIDs_.get(); }
    // The system item move after which macOS removed the item; set and cleared by the hiding controller.
    const std::optional<SystemItemUnits::Move>& systemItemRemoval() const { return systemItemRemoval_.get(); }
    bool systemItemsPanelShowsHidden() const { return systemItemsPanelShowsHidden_.get(); }
    // System items left out of the panel one by one; only "system:" identifiers.
    const IDSet& systemItemsPanelExcluded() const { return systemItemsPanelExcluded_.get(); }
    // The macOS version the system item gates are read for.
    const OSVersionFlags& osVersionFlags() const { return flags_; }
    bool isAssigningFromConfig() const { return isAssigningFromConfig_; }
    const PanelConfig& panelConfig() const { return panelConfig_.get(); }
    // The stored document came from a newer version: it is never overwritten in this process.
    bool isPanelConfigReadOnly() const { return isPanelConfigReadOnly_; }
    // The stored document could not be read; the default document is in use.
    bool wasPanelConfigUnreadable() const { return wasPanelConfigUnreadable_; }
    NewAppPolicy newAppPolicy() const { return newAppPolicy_.get(); }
    bool privacyGuardEnabled() const { return privacyGuardEnabled_.get(); }
    bool clicksHiddenIcons() const { return clicksHiddenIcons_.get(); }
    HiddenOpenStyle hiddenOpenStyle() const { return hiddenOpenStyle_.get(); }
    PanelIconSource panelIconSource() const { return panelIconSource_.get(); }
    MenuBarSymbol menuBarSymbol() const { return menuBarSymbol_.get(); }
    const std::optional<StoredShortcut>& notificationCenterShortcut() const {
        return notificationCenterShortcut_.get();
    }
    UserDefaults& defaults() const { return *defaults_; }

    // Setters. The sets drop identifiers of the wrong kind first; what is left is compared with the
    // current value, so a set that filters to the current one changes nothing. A change of either hidden
    // set also reconciles the document (outside the edit procedure).

    void setHiddenOwnerIDs(IDSet ids);
    void setHiddenSystemItemIDs(IDSet ids);
    void setSystemItemRemoval(std::optional<SystemItemUnits::Move> move);
    void setSystemItemsPanelShowsHidden(bool shows);
    void setSystemItemsPanelExcluded(IDSet ids);
    void setNewAppPolicy(NewAppPolicy policy);
    void setPrivacyGuardEnabled(bool enabled);
    void setClicksHiddenIcons(bool clicks);
    void setHiddenOpenStyle(HiddenOpenStyle style);
    void setPanelIconSource(PanelIconSource source);
    void setMenuBarSymbol(MenuBarSymbol symbol);
    void setNotificationCenterShortcut(std::optional<StoredShortcut> shortcut);

    // Writes the document under "ox.panel.config", unless it is read-only. Callers call it only after
    // the document changed; it is never called at load.
    void savePanelConfig();

    // Hidden sets and document synchronisation.

    // Whether an identifier has a place in the document's groups. App owners always do; a "system:"
    // identifier below macOS 27 unless its unit is not offered on this version (an unknown one does),
    // from macOS 27 only when its unit is hideable on this version. A system item without a place is
    // hidden through `hiddenSystemItemIDs` alone.
    bool isDocumentEntry(const std::string& id) const;
    bool isHidden(const std::string& id) const;
    // Hides or shows one owner; nothing when it already is so.
    void setHidden(const std::string& id, bool hidden);
    // The document edit behind `setHidden` for a document entry: added to the group that receives new
    // owners, or removed from every group.
    void placeOwner(const std::string& id, bool hidden);

    // A change of a document copy, applied by the edit procedure.
    using Change = std::function<void(PanelConfig&)>;
    // A change that also receives the owner it is about.
    using OwnerChange = std::function<void(PanelConfig&, const std::string& ownerID)>;

    // The edit procedure; a change that leaves the normalised document equal does nothing at all.
    void editPanelConfig(const Change& change);
    void editPanelConfig(const std::string& ownerID, const OwnerChange& change);
    // Reconciles the document with the hidden sets; nothing while the sets are copied out of it.
    void syncPanelConfigFromHidden();
    // From macOS 27: Spotlight hidden as the old app owner becomes the Spotlight system item, in the same
    // place of the same group. Nothing below 27, with a read-only document, or when that item may not be
    // hidden on this version.
    void migrateSpotlightOwner();

    // The named document edits, each one run of the edit procedure.

    // The owner's custom name (absent: none); cleaned by the normalisation. From the panel's rename.
    void setPanelLabel(const std::optional<std::string>& label, const std::string& ownerID);
    // The same change, from the name and icon editor.
    void setEditorLabel(const std::optional<std::string>& label, const std::string& ownerID);
    // The owner's picture; none removes it.
    void setCustomIcon(const std::optional<IconChoice>& icon, const std::string& ownerID);
    // The owner's name and picture go; its badge choices stay.
    void resetNameAndIcon(const std::string& ownerID);
    // The group's entries take the given order; its sort becomes custom.
    void setEntryOrder(const std::vector<std::string>& order, const std::string& ombrixID);
    void setSort(PanelSort sort, const std::string& ombrixID);
    // The sort of the first group with the id "main".
    void setMainSort(PanelSort sort);
    // On: the owner's dot follows the global setting; off: it is switched off.
    void setShowsDot(bool shows, const std::string& ownerID);
    // Inverts whether notification reactions are paused; the first toggle pauses.
    void toggleReactionsPaused();
    void setMainTheme(const std::optional<ThemeChoice>& theme);
    // The first group's shortcut.
    void setPanelShortcut(const ShortcutChoice& shortcut);
    // Applied to the notification settings in force (the default ones when none are stored).
    void editNotificationSettings(const std::function<void(NotificationSettings&)>& change);
    // Applied to the owner's badge (one with every field absent when it has none).
    void editBadge(const std::string& ownerID, const std::function<void(BadgeSetting&)>& change);
    // Applied to the main group's own layout when it has one, else to the document's layout.
    void editMainLayout(const std::function<void(LayoutChoice&)>& change);
    void setShowsAddCell(bool shows);
    void setFiltersWhileTyping(bool filters);

private:
    void loadPanelConfig();
    // Notifies only when the document differs; does not save.
    void setPanelConfig(PanelConfig config);
    // The hidden owners and the hidden system items that have a place in the document.
    IDSet documentEntries() const;

    std::shared_ptr<UserDefaults> defaults_;
    OSVersionFlags flags_;
    bool isAssigningFromConfig_ = false;
    bool isPanelConfigReadOnly_ = false;
    bool wasPanelConfigUnreadable_ = false;

    Observable<IDSet> hiddenOwnerIDs_;
    Observable<IDSet> hiddenSystemItemIDs_;
    Observable<std::optional<SystemItemUnits::Move>> systemItemRemoval_;
    Observable<bool> systemItemsPanelShowsHidden_{true};
    Observable<IDSet> systemItemsPanelExcluded_;
    Observable<PanelConfig> panelConfig_;
    Observable<NewAppPolicy> newAppPolicy_{NewAppPolicy::show};
    Observable<bool> privacyGuardEnabled_{false};
    Observable<bool> clicksHiddenIcons_{true};
    Observable<HiddenOpenStyle> hiddenOpenStyle_{HiddenOpenStyle::underChevron};
    Observable<PanelIconSource> panelIconSource_{PanelIconSource::menuBarIcon};
    Observable<MenuBarSymbol> menuBarSymbol_{kDefaultMenuBarSymbol};
    Observable<std::optional<StoredShortcut>> notificationCenterShortcut_;
};

}  // namespace ombrix
