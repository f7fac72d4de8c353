/*
 * Picks the hidden owners whose icons may go unlisted, finds the remembered icons that are absent
 * now, and moves remembered icons to and from JSON. `owners` filters the given list in order, and
 * `missingItems` compares remembered icons with the current ones by full equality. `fromJson`
 * rejects a whole item rather than defaulting a bad field.
 */
#include "config/panel_unlisted_owners.h"

#include <algorithm>

#include "runtime/value_hash.h"

namespace ombrix::PanelUnlistedOwners {

Json Item::toJson() const {
    Json json = Json::object();
    // The key is left out when absent, so `fromJson` reads it back as absent.
    if (axIdentifier) {
        json["axIdentifier"] = *axIdentifier;
    }
    json["index"] = index;
    return json;
}

std::optional<Item> Item::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto index = json.find("index");
    // A non-integer such as 1.5 or "1" rejects the whole item.
    if (index == json.end() || !index->is_number_integer()) {
        return std::nullopt;
    }
    Item item;
    item.index = index->get<int64_t>();
    auto identifier = json.find("axIdentifier");
    if (identifier != json.end()) {
        // An identifier present but not a string rejects the item; it is not merely dropped.
        if (!identifier->is_string()) {
            return std::nullopt;
        }
        item.axIdentifier = identifier->get<std::string>();
    }
    return item;
}

std::vector<std::string> owners(const std::vector<Owner>& owners, const std::set<std::string>& hiddenIDs,
                                bool disabled, const std::set<pid_t>& excludedPIDs) {
    std::vector<std::string> unlisted;
    if (disabled) {
        return unlisted;
    }
    for (const Owner& owner : owners) {
        // An owner without a pid is never excluded.
        bool excluded = owner.pid && excludedPIDs.contains(*owner.pid);
        if (hiddenIDs.contains(owner.id) && owner.isRunning && !owner.isDrawn && owner.isAllowlistable &&
            !excluded) {
            unlisted.push_back(owner.id);
        }
    }
    return unlisted;
}

std::vector<Item> missingItems(const std::optional<std::vector<Item>>& remembered,
                               const std::vector<Item>& current) {
    std::vector<Item> missing;
    if (!remembered) {
        return missing;
    }
    for (const Item& item : *remembered) {
        // Equality checks both identifier and index, so the same identifier at a new index counts
        // as missing.
        if (std::find(current.begin(), current.end(), item) == current.end()) {
            missing.push_back(item);
        }
    }
    return missing;
}

}  // namespace ombrix::PanelUnlistedOwners

std::size_t std::hash<ombrix::PanelUnlistedOwners::Item>::operator()(
    const ombrix::PanelUnlistedOwners::Item& item) const noexcept {
    // Covers both fields that `==` compares.
    std::size_t seed = ombrix::ValueHash::of(item.axIdentifier);
    ombrix::ValueHash::combine(seed, ombrix::ValueHash::of(item.index));
    return seed;
}
