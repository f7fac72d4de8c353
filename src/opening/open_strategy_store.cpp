/*
 * Keeps three maps in observable holders plus an in-memory map of this run's sightings. The
 * constructor loads self-placing keys and learned strategies from defaults keys chosen by the
 * hiding system. For the menu-bar agent only, it then loads undrawn records from JSON data. Each
 * mutator lower-cases its key, compares against the current contents and returns early when
 * nothing would change. Otherwise it modifies the holder and calls the matching save, which
 * rewrites that whole defaults entry from memory.
 */
#include "opening/open_strategy_store.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Appended to the strategies key, so each hiding system gets its own self-placing and version
// entries.
constexpr const char* kSelfPlacingSuffix = ".selfPlacing";
constexpr const char* kVersionSuffix = ".version";

}  // namespace

// ---- Undrawn records

Json OpenStrategyStore::UndrawnRecord::toJson() const {
    // `lastSeen` is stored as a plain number of seconds, which `fromJson` turns back into a date.
    return Json{{"launches", launches},
                {"lastSeen", lastSeen.timeIntervalSinceReferenceDate()},
                {"screens", screens}};
}

std::optional<OpenStrategyStore::UndrawnRecord> OpenStrategyStore::UndrawnRecord::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto launches = json.find("launches");
    const auto lastSeen = json.find("lastSeen");
    const auto screens = json.find("screens");
    // A missing or mistyped field rejects the record.
    if (launches == json.end() || !launches->is_array() || lastSeen == json.end() || !lastSeen->is_number() ||
        screens == json.end() || !screens->is_string()) {
        return std::nullopt;
    }
    UndrawnRecord record;
    for (const Json& launch : *launches) {
        if (!launch.is_string()) {
            // One non-text launch rejects the whole record, not just that entry.
            return std::nullopt;
        }
        record.launches.push_back(launch.get<std::string>());
    }
    record.lastSeen = Date::fromTimeIntervalSinceReferenceDate(lastSeen->get<double>());
    record.screens = screens->get<std::string>();
    return record;
}

// ---- Loading

OpenStrategyStore::OpenStrategyStore(std::shared_ptr<UserDefaults> defaults, HidingSystem system)
    : defaults_(std::move(defaults)),
      system_(system),
      strategiesKey_(system == HidingSystem::menuBarAgent ? kStrategiesKey : kSeparatorStrategiesKey),
      selfPlacingKey_(strategiesKey_ + kSelfPlacingSuffix),
      versionKey_(strategiesKey_ + kVersionSuffix) {
    OMBRIX_ASSERT_MAIN_THREAD();
    load();
}

void OpenStrategyStore::load() {
    std::set<std::string> selfPlacing;
    for (const std::string& key :
         defaults_->stringArray(selfPlacingKey_).value_or(std::vector<std::string>{})) {
        // Empty keys are dropped, and keys are lower-cased, so stored keys that differ only in
        // case merge into one.
        if (!key.empty()) {
            selfPlacing.insert(unicode::lowercased(key));
        }
    }
    selfPlacing_.set(std::move(selfPlacing));

    std::map<std::string, OpenStrategy> learned;
    const PropertyListDictionary stored =
        defaults_->dictionary(strategiesKey_).value_or(PropertyListDictionary{});
    // One value that is not text makes the whole dictionary unreadable.
    const bool readable = std::all_of(stored.begin(), stored.end(),
                                      [](const auto& entry) { return entry.second.asString().has_value(); });
    if (readable) {
        for (const auto& [key, value] : stored) {
            const std::optional<OpenStrategy> strategy = parseOpenStrategy(*value.asString());
            // An unknown strategy name or an empty key is skipped on its own, while the other
            // entries still load.
            if (!key.empty() && strategy) {
                learned[unicode::lowercased(key)] = *strategy;
            }
        }
    }
    // Older formats learned the reveals under rules that no longer hold; only a press is still trusted.
    const bool upgrades = defaults_->integer(versionKey_).value_or(0) < kVersion;
    if (upgrades) {
        std::erase_if(learned, [](const auto& entry) { return entry.second != OpenStrategy::pressHidden; });
    }
    learned_.set(std::move(learned));
    // The write comes after `set` so that `saveLearned` writes the filtered map; an unreadable
    // dictionary is replaced here by what was kept, which is nothing.
    if (upgrades) {
        defaults_->set(versionKey_, kVersion);
        saveLearned();
    }

    // Undrawn records exist only for the menu-bar agent; the separator system never loads them.
    if (system_ == HidingSystem::menuBarAgent) {
        loadUndrawn();
    }
}

void OpenStrategyStore::loadUndrawn() {
    const std::optional<Data> data = defaults_->data(kUndrawnKey);
    if (!data) {
        return;
    }
    // The stored bytes are read as JSON text; data that does not parse as an object leaves the
    // records empty.
    const std::optional<Json> json =
        parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!json || !json->is_object()) {
        return;
    }
    std::map<std::string, UndrawnRecord> records;
    for (const auto& [key, value] : json->items()) {
        std::optional<UndrawnRecord> record = UndrawnRecord::fromJson(value);
        if (!record) {
            // One bad record abandons the whole load: nothing read so far is kept, and the stored
            // data is not rewritten.
            return;
        }
        records.emplace(key, std::move(*record));
    }
    const Date now = Runtime::current().clock().date();
    // Dates are compared, not subtracted: a stored date may lie at either end of what a date holds.
    const size_t read = records.size();
    std::erase_if(records, [&](const auto& entry) {
        const Date lastSeen = entry.second.lastSeen;
        // With `kUndrawnKept` at 14 days, a record last seen exactly 14 days ago or more is
        // dropped, as is one dated after now or stored under an empty key.
        return entry.first.empty() || lastSeen <= now - kUndrawnKept || lastSeen > now;
    });
    const bool dropped = records.size() != read;
    undrawn_.set(std::move(records));
    // The save happens only if something was dropped, so a clean load writes nothing.
    if (dropped) {
        saveUndrawn();
    }
}

// ---- Learned strategies

std::optional<OpenStrategy> OpenStrategyStore::learned(const std::string& key) const {
    if (key.empty()) {
        return std::nullopt;
    }
    const std::map<std::string, OpenStrategy>& all = learned_.get();
    const auto found = all.find(unicode::lowercased(key));
    return found == all.end() ? std::nullopt : std::optional<OpenStrategy>(found->second);
}

void OpenStrategyStore::record(OpenStrategy strategy, bool worked, const std::string& key) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (key.empty()) {
        return;
    }
    const std::string lowered = unicode::lowercased(key);
    const auto found = learned_.peek().find(lowered);
    const bool isLearned = found != learned_.peek().end() && found->second == strategy;
    // Worked and already learned, or failed and not learned, means nothing changes. A failure of a
    // strategy other than the learned one leaves the learned entry in place.
    if (worked == isLearned) {
        return;
    }
    learned_.modify([&](std::map<std::string, OpenStrategy>& learned) {
        if (worked) {
            learned[lowered] = strategy;
        } else {
            learned.erase(lowered);
        }
    });
    saveLearned();
}

// ---- Self-placing keys

void OpenStrategyStore::setSelfPlacing(bool placedAtIcon, const std::string& key) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (key.empty()) {
        return;
    }
    const std::string lowered = unicode::lowercased(key);
    // The set holds the keys whose menus open away from the icon.
    if (selfPlacing_.peek().contains(lowered) != placedAtIcon) {
        return;
    }
    selfPlacing_.modify([&](std::set<std::string>& keys) {
        if (placedAtIcon) {
            keys.erase(lowered);
        } else {
            keys.insert(lowered);
        }
    });
    saveSelfPlacing();
}

// ---- Undrawn icons

bool OpenStrategyStore::isProvenUndrawn(const std::string& key, pid_t pid, const std::string& screens,
                                        Date now) const {
    if (system_ != HidingSystem::menuBarAgent || key.empty()) {
        return false;
    }
    const std::string lowered = unicode::lowercased(key);
    // This run's sighting proves the icon undrawn only for the same pid and the same screens text.
    if (const auto seen = sessionUndrawn_.find(lowered);
        seen != sessionUndrawn_.end() && seen->second == Sighting{pid, screens}) {
        return true;
    }
    const std::map<std::string, UndrawnRecord>& stored = undrawn_.get();
    const auto found = stored.find(lowered);
    if (found == stored.end()) {
        return false;
    }
    // With `kUndrawnLaunches` at 2 and `kUndrawnProof` at 7 days, proof needs two distinct
    // launches, a last sighting within 7 days and not after `now`, and an unchanged screens text.
    const UndrawnRecord& record = found->second;
    // A sighting from the future (the clock was set back) proves nothing.
    return record.launches.size() >= kUndrawnLaunches && record.lastSeen > now - kUndrawnProof &&
           record.lastSeen <= now && record.screens == screens;
}

void OpenStrategyStore::noteUndrawn(const std::string& key, pid_t pid, const std::string& screens,
                                    const std::string& launch, Date now) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (system_ != HidingSystem::menuBarAgent || key.empty()) {
        return;
    }
    const std::string lowered = unicode::lowercased(key);
    // The session sighting is overwritten on every call with the latest pid and screens.
    sessionUndrawn_[lowered] = Sighting{pid, screens};
    const auto stored = undrawn_.peek().find(lowered);
    UndrawnRecord record = stored != undrawn_.peek().end() ? stored->second : UndrawnRecord{{}, now, screens};
    // Another screen arrangement may draw the icon: what was seen on the old one proves nothing here.
    if (record.screens != screens) {
        record = UndrawnRecord{{}, now, screens};
    }
    // Launch identifiers are de-duplicated, so repeated sightings in one launch count once. Only
    // the newest two are kept, so [a, b] plus c becomes [b, c].
    if (std::find(record.launches.begin(), record.launches.end(), launch) == record.launches.end()) {
        record.launches.push_back(launch);
        if (record.launches.size() > kUndrawnLaunches) {
            record.launches.erase(record.launches.begin(), record.launches.end() - kUndrawnLaunches);
        }
    }
    record.lastSeen = now;
    // Since `lastSeen` was set to `now`, only a repeat with the same date, launches and screens
    // skips the write.
    if (stored != undrawn_.peek().end() && stored->second == record) {
        return;
    }
    undrawn_.modify(
        [&](std::map<std::string, UndrawnRecord>& records) { records[lowered] = std::move(record); });
    saveUndrawn();
}

bool OpenStrategyStore::hasUndrawnRecord(const std::string& key) const {
    if (key.empty()) {
        return false;
    }
    const std::string lowered = unicode::lowercased(key);
    // This check also counts this run's sighting and does not check the hiding system.
    return undrawn_.get().contains(lowered) || sessionUndrawn_.contains(lowered);
}

void OpenStrategyStore::forgetUndrawn(const std::string& key) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The session sighting is removed even when no stored record exists.
    sessionUndrawn_.erase(key);
    if (!undrawn_.peek().contains(key)) {
        return;
    }
    undrawn_.modify([&](std::map<std::string, UndrawnRecord>& records) { records.erase(key); });
    saveUndrawn();
}

// ---- All of it

void OpenStrategyStore::reset() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Each part is cleared and saved only if it held something; the version key is left as it is.
    if (!selfPlacing_.peek().empty()) {
        selfPlacing_.set({});
        saveSelfPlacing();
    }
    sessionUndrawn_.clear();
    if (!undrawn_.peek().empty()) {
        undrawn_.set({});
        saveUndrawn();
    }
    if (!learned_.peek().empty()) {
        learned_.set({});
        saveLearned();
    }
}

std::set<std::string> OpenStrategyStore::rememberedKeys() const {
    std::set<std::string> keys = selfPlacing_.get();
    for (const auto& entry : learned_.get()) {
        keys.insert(entry.first);
    }
    for (const auto& entry : undrawn_.get()) {
        keys.insert(entry.first);
    }
    for (const auto& entry : sessionUndrawn_) {
        keys.insert(entry.first);
    }
    return keys;
}

// ---- Saving

void OpenStrategyStore::saveLearned() const {
    PropertyListDictionary stored;
    for (const auto& [key, strategy] : learned_.peek()) {
        // Values are written as case names, the form that `load` parses back.
        stored.emplace(key, std::string(rawValue(strategy)));
    }
    defaults_->set(strategiesKey_, std::move(stored));
}

void OpenStrategyStore::saveSelfPlacing() const {
    PropertyListArray stored;
    for (const std::string& key : selfPlacing_.peek()) {
        stored.emplace_back(key);
    }
    defaults_->set(selfPlacingKey_, std::move(stored));
}

void OpenStrategyStore::saveUndrawn() const {
    // For the separator system nothing is written, matching that it never loads undrawn records.
    if (system_ != HidingSystem::menuBarAgent) {
        return;
    }
    // An empty map removes the defaults entry rather than storing an empty object.
    if (undrawn_.peek().empty()) {
        defaults_->remove(kUndrawnKey);
        return;
    }
    Json records = Json::object();
    for (const auto& [key, record] : undrawn_.peek()) {
        records[key] = record.toJson();
    }
    std::string text;
    try {
        // Strict: a key that is not valid UTF-8 fails the encoding rather than being altered.
        text = records.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        // If encoding fails, the write is skipped and the previously stored data stays as it was.
        return;
    }
    defaults_->set(kUndrawnKey, Data(text.begin(), text.end()));
}

}  // namespace ombrix
