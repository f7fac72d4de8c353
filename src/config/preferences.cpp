/*
 * Reads each setting once at construction, falling back to its default when the stored value is
 * missing or unusable, and writes a setting back only when its setter gets a new value. Setters of
 * the identifier sets first keep only identifiers of the right kind, then go through `change`.
 * `change` compares with the current value, stores into the observable, and runs a write rule that
 * serialises under the setting's key. The panel document is decoded on its own: a readable one is
 * reconciled with the hidden entries, and an unreadable one is copied aside and replaced by the
 * default document. `savePanelConfig` alone writes the document, and not when it is read-only.
 */
#include "config/preferences.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <variant>

#include "config/panel_config_coding.h"
#include "runtime/json.h"

namespace ombrix {

namespace {

// Drops every identifier `isSystemItemID` accepts, so a "system:" identifier stored under the
// owners key never reaches the owner set.
Preferences::IDSet ownersOnly(Preferences::IDSet ids) {
    std::erase_if(ids, [](const std::string& id) { return Preferences::isSystemItemID(id); });
    return ids;
}

// The mirror of `ownersOnly`: only "system:" identifiers survive, so a stray app owner in a system
// item key is ignored.
Preferences::IDSet systemItemsOnly(Preferences::IDSet ids) {
    std::erase_if(ids, [](const std::string& id) { return !Preferences::isSystemItemID(id); });
    return ids;
}

// When `stringArray` gives none the set is empty; duplicates in the stored array collapse into one
// entry of the set.
Preferences::IDSet storedSet(const UserDefaults& defaults, const char* key) {
    std::optional<std::vector<std::string>> stored = defaults.stringArray(key);
    if (!stored) {
        return {};
    }
    return Preferences::IDSet(stored->begin(), stored->end());
}

// A std::set iterates in ascending byte order, the stored order of every set.
PropertyListValue sortedArray(const Preferences::IDSet& ids) {
    return PropertyListValue(PropertyListArray(ids.begin(), ids.end()));
}

// A missing key, or a string for which `caseNamed` gives none, yields `fallback`.
template <typename E>
E storedChoice(const UserDefaults& defaults, const char* key, E fallback) {
    std::optional<std::string> stored = defaults.string(key);
    if (!stored) {
        return fallback;
    }
    return caseNamed<E>(*stored).value_or(fallback);
}

// The move is stored as JSON text inside a data value; missing data, text that does not parse, or
// JSON that `fromJSON` rejects all give none.
std::optional<SystemItemUnits::Move> storedMove(const UserDefaults& defaults) {
    std::optional<Data> data = defaults.data(Preferences::kSystemItemRemovalKey);
    if (!data) {
        return std::nullopt;
    }
    std::optional<Json> json =
        parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!json) {
        return std::nullopt;
    }
    return SystemItemUnits::Move::fromJSON(*json);
}

// Only two integers, each a 32-bit unsigned value, are a shortcut.
std::optional<StoredShortcut> storedShortcut(const UserDefaults& defaults) {
    std::optional<PropertyListArray> stored = defaults.array(Preferences::kNotificationCenterShortcutKey);
    constexpr std::size_t kFields = 2;
    if (!stored || stored->size() != kFields) {
        return std::nullopt;
    }
    uint32_t fields[kFields] = {};
    for (std::size_t i = 0; i < kFields; ++i) {
        std::optional<int64_t> value = (*stored)[i].asInteger();
        // Each of the two fields must be an integer from 0 to 4294967295. So [-1, 5] gives none,
        // and so does any array with other than two elements.
        if (!value || *value < 0 || *value > int64_t{std::numeric_limits<uint32_t>::max()}) {
            return std::nullopt;
        }
        fields[i] = static_cast<uint32_t>(*value);
    }
    return StoredShortcut{fields[0], fields[1]};
}

// Stores `value` when it differs, then runs the field's write rule.
template <typename T, typename WriteRule>
void change(Observable<T>& field, T value, WriteRule&& writeRule) {
    // Compares through `peek`, so no observation is registered; an equal value skips both
    // notification and write. `set` runs before `writeRule`, so the rule sees the new value
    // through `peek`.
    if (field.peek() == value) {
        return;
    }
    field.set(std::move(value));
    writeRule();
}

}  // namespace

Preferences::Preferences(std::shared_ptr<UserDefaults> defaults, OSVersionFlags flags)
    : defaults_(std::move(defaults)), flags_(flags) {
    // The hidden sets are loaded before `loadPanelConfig`, since the document is reconciled
    // against the hidden entries built from them.
    const UserDefaults& store = *defaults_;
    hiddenOwnerIDs_.set(ownersOnly(storedSet(store, kHiddenOwnersKey)));
    hiddenSystemItemIDs_.set(systemItemsOnly(storedSet(store, kHiddenSystemItemsKey)));
    systemItemRemoval_.set(storedMove(store));
    systemItemsPanelShowsHidden_.set(store.boolValue(kPanelShowsHiddenKey).value_or(true));
    systemItemsPanelExcluded_.set(systemItemsOnly(storedSet(store, kPanelExcludedKey)));
    loadPanelConfig();
    newAppPolicy_.set(storedChoice(store, kNewAppPolicyKey, NewAppPolicy::show));
    privacyGuardEnabled_.set(store.boolValue(kPrivacyGuardKey).value_or(false));
    clicksHiddenIcons_.set(store.boolValue(kClicksHiddenIconsKey).value_or(true));
    hiddenOpenStyle_.set(storedChoice(store, kOpenStyleKey, HiddenOpenStyle::underChevron));
    menuBarSymbol_.set(storedChoice(store, kMenuBarSymbolKey, kDefaultMenuBarSymbol));
    panelIconSource_.set(storedChoice(store, kIconSourceKey, PanelIconSource::menuBarIcon));
    // Through the setter: a valid shortcut is written back in its normal form; an invalid stored value
    // gives none, which equals the starting value, so it stays in the store untouched.
    setNotificationCenterShortcut(storedShortcut(store));
}

void Preferences::loadPanelConfig() {
    const IDSet hidden = documentEntries();
    const std::optional<PropertyListValue> stored = defaults_->object(kPanelConfigKey);
    std::optional<Data> data;
    if (stored) {
        data = stored->asData();
    }
    // A value that is not data cannot be a document either; it is kept aside like unreadable data rather
    // than lost at the next save.
    PanelConfigCoding::Loaded loaded = (stored && !data)
                                           ? PanelConfigCoding::Loaded(PanelConfigCoding::Unreadable{})
                                           : PanelConfigCoding::decode(data);

    // A readable document is reconciled with the hidden entries, then normalised. `isNewer` makes
    // it read-only, so `savePanelConfig` will skip it for the rest of the process.
    if (auto* decoded = std::get_if<PanelConfigCoding::Decoded>(&loaded)) {
        panelConfig_.set(decoded->config.reconciled(hidden).normalized());
        isPanelConfigReadOnly_ = decoded->isNewer;
        return;
    }
    if (std::holds_alternative<PanelConfigCoding::Unreadable>(loaded)) {
        // The first copy is the closest to what the person last saved: a later failure must not replace it.
        const bool keptEarlier = defaults_->object(kUnreadablePanelConfigKey).has_value();
        if (!keptEarlier) {
            // `stored` holds a value here, because the `Unreadable` branch is chosen either when a
            // non-data value is present or by `decode`.
            defaults_->set(kUnreadablePanelConfigKey, *stored);
        }
        // Only set for the `Unreadable` outcome; any other non-decoded outcome falls to the
        // default document without it.
        wasPanelConfigUnreadable_ = true;
    }
    // The default document is reconciled too, so its group entries still match the hidden sets
    // after a failed or missing load.
    panelConfig_.set(PanelConfig::defaultDocument().reconciled(hidden));
}

void Preferences::setHiddenOwnerIDs(IDSet ids) {
    // The sorted set is written first. `syncPanelConfigFromHidden` then reconciles the document,
    // which it skips while the sets are being copied out of the document.
    change(hiddenOwnerIDs_, ownersOnly(std::move(ids)), [this] {
        defaults_->set(kHiddenOwnersKey, sortedArray(hiddenOwnerIDs_.peek()));
        syncPanelConfigFromHidden();
    });
}

void Preferences::setHiddenSystemItemIDs(IDSet ids) {
    change(hiddenSystemItemIDs_, systemItemsOnly(std::move(ids)), [this] {
        defaults_->set(kHiddenSystemItemsKey, sortedArray(hiddenSystemItemIDs_.peek()));
        syncPanelConfigFromHidden();
    });
}

void Preferences::setSystemItemRemoval(std::optional<SystemItemUnits::Move> move) {
    change(systemItemRemoval_, std::move(move), [this] {
        const std::optional<SystemItemUnits::Move>& current = systemItemRemoval_.peek();
        // An absent move removes the key rather than storing an empty value, so `storedMove` later
        // reads none.
        if (!current) {
            defaults_->remove(kSystemItemRemovalKey);
            return;
        }
        // Compact, sorted JSON bytes in a data value: the form `storedMove` parses back.
        const std::string text = dumpCompactSorted(current->toJSON());
        defaults_->set(kSystemItemRemovalKey, PropertyListValue(Data(text.begin(), text.end())));
    });
}

void Preferences::setSystemItemsPanelShowsHidden(bool shows) {
    change(systemItemsPanelShowsHidden_, shows,
           [this, shows] { defaults_->set(kPanelShowsHiddenKey, shows); });
}

void Preferences::setSystemItemsPanelExcluded(IDSet ids) {
    change(systemItemsPanelExcluded_, systemItemsOnly(std::move(ids)),
           [this] { defaults_->set(kPanelExcludedKey, sortedArray(systemItemsPanelExcluded_.peek())); });
}

void Preferences::setNewAppPolicy(NewAppPolicy policy) {
    // Stored as the case's name from its `StoredEnum` table, the form `storedChoice` reads back.
    change(newAppPolicy_, policy,
           [this, policy] { defaults_->set(kNewAppPolicyKey, std::string(storedName(policy))); });
}

void Preferences::setPrivacyGuardEnabled(bool enabled) {
    change(privacyGuardEnabled_, enabled, [this, enabled] { defaults_->set(kPrivacyGuardKey, enabled); });
}

void Preferences::setClicksHiddenIcons(bool clicks) {
    change(clicksHiddenIcons_, clicks, [this, clicks] { defaults_->set(kClicksHiddenIconsKey, clicks); });
}

void Preferences::setHiddenOpenStyle(HiddenOpenStyle style) {
    change(hiddenOpenStyle_, style,
           [this, style] { defaults_->set(kOpenStyleKey, std::string(storedName(style))); });
}

void Preferences::setPanelIconSource(PanelIconSource source) {
    change(panelIconSource_, source,
           [this, source] { defaults_->set(kIconSourceKey, std::string(storedName(source))); });
}

void Preferences::setMenuBarSymbol(MenuBarSymbol symbol) {
    change(menuBarSymbol_, symbol,
           [this, symbol] { defaults_->set(kMenuBarSymbolKey, std::string(storedName(symbol))); });
}

void Preferences::setNotificationCenterShortcut(std::optional<StoredShortcut> shortcut) {
    change(notificationCenterShortcut_, shortcut, [this, shortcut] {
        if (!shortcut) {
            defaults_->remove(kNotificationCenterShortcutKey);
            return;
        }
        // Key code and modifiers are widened to 64-bit integers in a two-element array, the only
        // shape `storedShortcut` accepts.
        defaults_->set(kNotificationCenterShortcutKey,
                       PropertyListArray{PropertyListValue(int64_t{shortcut->keyCode}),
                                         PropertyListValue(int64_t{shortcut->modifiers})});
    });
}

// Only notifies; nothing is written until `savePanelConfig` is called.
void Preferences::setPanelConfig(PanelConfig config) {
    if (panelConfig_.peek() == config) {
        return;
    }
    panelConfig_.set(std::move(config));
}

void Preferences::savePanelConfig() {
    // A document written by a newer version is left as stored, even though the copy in memory may
    // have changed.
    if (isPanelConfigReadOnly_) {
        return;
    }
    defaults_->set(kPanelConfigKey, PropertyListValue(PanelConfigCoding::encoded(panelConfig_.peek())));
}

}  // namespace ombrix
