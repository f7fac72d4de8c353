/*
 * Holds the persisted knowledge of system items as a map from unit key to entry: a display order,
 * whether the entry is stale, the distinct days on which it was missed, and when it was last
 * missed. updateLedger folds one reading into the entries. Readings that are not free only add
 * entries or refresh them. Free readings also reorder the entries and age the ones they did not
 * see. isPresent and orderedKeys answer queries, and toJson and fromJson round-trip the map.
 */
#include "catalog/system_item_ledger.h"

#include <algorithm>

namespace ombrix {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Whole days since 1970-01-01 00:00 UTC, truncated toward zero.
int64_t dayNumber(Date date) {
    // Truncation maps 90000 s after the epoch to day 1.
    return static_cast<int64_t>(date.timeIntervalSince1970()) / kSecondsPerDay;
}

}  // namespace

void SystemItemLedger::updateLedger(const Reading& reading) {
    int64_t nextOrder = 0;
    for (const auto& [key, entry] : entries) {
        // A new key gets one past the highest existing order, or 0 when the ledger is empty. For
        // example, orders 0 and 3 give 4.
        nextOrder = std::max(nextOrder, entry.order + 1);
    }
    std::set<std::string> seen(reading.seen.begin(), reading.seen.end());
    for (size_t i = 0; i < reading.seen.size(); ++i) {
        const std::string& key = reading.seen[i];
        auto found = entries.find(key);
        Entry entry;
        if (found != entries.end()) {
            entry = found->second;
        } else {
            entry.order = nextOrder++;
        }
        if (reading.isFree) {
            // In a free reading the position in the reading becomes the order, so the keys seen
            // get orders 0 to n-1 in reading order. If a key appears twice, its later position
            // wins.
            entry.order = static_cast<int64_t>(i);
        }
        entry.isStale = false;
        entry.absentDays.clear();
        entry.notThereAt.reset();
        entries[key] = std::move(entry);
    }
    for (const std::string& key : reading.offInSettings) {
        // Units that are switched off in Settings and not seen are dropped, in free and non-free
        // readings alike.
        if (!seen.contains(key)) {
            entries.erase(key);
        }
    }
    // A reading that is not free may lack items that exist, so it never ages the unseen entries.
    if (!reading.isFree) {
        return;
    }
    const int64_t day = dayNumber(reading.at);
    for (auto it = entries.begin(); it != entries.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        Entry& entry = it->second;
        entry.isStale = true;
        entry.notThereAt = reading.at;
        bool hasSetting = reading.withSetting.contains(it->first);
        // A unit that has a setting value is marked stale but gains no absent day. A day is
        // recorded only once, so two free reads on the same day count once.
        if (!hasSetting &&
            std::find(entry.absentDays.begin(), entry.absentDays.end(), day) == entry.absentDays.end()) {
            entry.absentDays.push_back(day);
        }
        if (entry.absentDays.size() >= kAbsentDaysToForget) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

bool SystemItemLedger::isPresent(const std::string& key, bool skippingStale, Date at) const {
    auto found = entries.find(key);
    // A key the ledger has never recorded counts as present.
    if (found == entries.end()) {
        return true;
    }
    const Entry& entry = found->second;
    // Also when `at` lies before the moment it was found missing.
    if (entry.notThereAt && at.sinceEpoch - entry.notThereAt->sinceEpoch < kNotThereGrace) {
        return false;
    }
    return !(entry.isStale && skippingStale);
}

std::vector<std::string> SystemItemLedger::orderedKeys() const {
    std::vector<std::pair<int64_t, std::string>> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, entry] : entries) {
        sorted.emplace_back(entry.order, key);
    }
    // Pairs sort by order, then by key, so entries with equal orders come out alphabetically.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> keys;
    keys.reserve(sorted.size());
    for (auto& [order, key] : sorted) {
        keys.push_back(std::move(key));
    }
    return keys;
}

std::optional<bool> SystemItemLedger::settingState(const std::optional<std::string>& preferenceValue) {
    // This returns none for no value or "(missing)", true for "8" and false for any other value.
    if (!preferenceValue || *preferenceValue == "(missing)") {
        return std::nullopt;
    }
    return *preferenceValue == "8";
}

Json SystemItemLedger::toJson() const {
    Json members = Json::object();
    for (const auto& [key, entry] : entries) {
        Json json = Json::object();
        json["order"] = entry.order;
        json["isStale"] = entry.isStale;
        json["absentDays"] = entry.absentDays;
        if (entry.notThereAt) {
            // The time is stored as seconds since the reference date and left out when it is
            // absent; fromJson reads it back the same way.
            json["notThereAt"] = entry.notThereAt->timeIntervalSinceReferenceDate();
        }
        members[key] = std::move(json);
    }
    return Json{{"entries", std::move(members)}};
}

std::optional<SystemItemLedger> SystemItemLedger::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto members = json.find("entries");
    if (members == json.end() || !members->is_object()) {
        return std::nullopt;
    }
    SystemItemLedger ledger;
    for (const auto& [key, value] : members->items()) {
        // A single malformed entry fails the whole ledger. notThereAt is optional, and members
        // that are not checked are ignored.
        if (!value.is_object()) {
            return std::nullopt;
        }
        auto order = value.find("order");
        auto isStale = value.find("isStale");
        auto absentDays = value.find("absentDays");
        if (order == value.end() || !order->is_number_integer() || isStale == value.end() ||
            !isStale->is_boolean() || absentDays == value.end() || !absentDays->is_array()) {
            return std::nullopt;
        }
        Entry entry;
        entry.order = order->get<int64_t>();
        entry.isStale = isStale->get<bool>();
        for (const Json& day : *absentDays) {
            if (!day.is_number_integer()) {
                return std::nullopt;
            }
            entry.absentDays.push_back(day.get<int64_t>());
        }
        auto notThereAt = value.find("notThereAt");
        if (notThereAt != value.end()) {
            if (!notThereAt->is_number()) {
                return std::nullopt;
            }
            entry.notThereAt = Date::fromTimeIntervalSinceReferenceDate(notThereAt->get<double>());
        }
        ledger.entries.emplace(key, std::move(entry));
    }
    return ledger;
}

}  // namespace ombrix
