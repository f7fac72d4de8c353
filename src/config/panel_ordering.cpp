/*
 * Puts panel items in display order by giving each a sort key and stable-sorting their positions,
 * so callers get indices into their own vector rather than a reordered copy. The alphabetical sort
 * compares items directly, while the menu bar and custom sorts build a `RankedKey` per item from
 * the rank list and each owner's smallest name, then compare tier, rank, owner name and lastly
 * owner, index and key. `orderedOwnerIDs` reuses this path by turning each owner into a chosen
 * item with index 0. `replacingCampoEntries` stands apart: it edits a stored order list.
 */
#include "config/panel_ordering.h"

#include <algorithm>
#include <compare>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix::PanelOrdering {

namespace {

// Where an item stands under the menu bar and custom sorts.
struct RankedKey {
    // 0: chosen, owner ranked; 1: chosen, owner not ranked; 2: not chosen.
    int64_t tier = 0;
    // The owner's place in the rank list for tier 0, else 0.
    int64_t rank = 0;
    // The smallest name among the owner's items.
    std::string ownerName;
    // Points into the caller's `items` vector, so a key must not outlive it; `ranked` dereferences
    // it for the final tie-break.
    const Item* item = nullptr;
};

// Identifiers and keys: plain text order.
std::weak_ordering plain(const std::string& a, const std::string& b) {
    return unicode::canonicalCompare(a, b);
}

// The order of two items that agree on everything the sort put first: owner, index, key.
std::weak_ordering byOwnerIndexKey(const Item& a, const Item& b) {
    // Last tie-break shared by every sort, so two items differing only in owner, index or key
    // still compare unequal.
    if (auto c = plain(a.ownerID, b.ownerID); c != 0) {
        return c;
    }
    if (auto c = a.index <=> b.index; c != 0) {
        return c;
    }
    return plain(a.key, b.key);
}

std::weak_ordering alphabetical(const Item& a, const Item& b) {
    if (auto c = unicode::localizedStandardCompare(a.name, b.name); c != 0) {
        return c;
    }
    return byOwnerIndexKey(a, b);
}

std::weak_ordering ranked(const RankedKey& a, const RankedKey& b) {
    if (auto c = a.tier <=> b.tier; c != 0) {
        return c;
    }
    if (auto c = a.rank <=> b.rank; c != 0) {
        return c;
    }
    if (auto c = unicode::localizedStandardCompare(a.ownerName, b.ownerName); c != 0) {
        return c;
    }
    return byOwnerIndexKey(*a.item, *b.item);
}

// Sorts the positions by `compare` over what `keyOf` gives for each; equal items keep their input
// order, so even two identical items come out alike whatever order the rest came in.
template <typename Key, typename Compare>
std::vector<std::size_t> sortedPositions(const std::vector<Key>& keys, Compare compare) {
    std::vector<std::size_t> positions(keys.size());
    // Positions start as 0..n-1, so the stable sort leaves equal items in their input order.
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    // The comparison yields a `weak_ordering`, and `< 0` turns it into the strict less-than that
    // `stable_sort` expects.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return compare(keys[a], keys[b]) < 0; });
    return positions;
}

std::vector<std::size_t> rankedOrder(const std::vector<Item>& items,
                                     const std::vector<std::string>& rankList) {
    std::unordered_map<std::string, int64_t> rankOf;
    rankOf.reserve(rankList.size());
    for (std::size_t i = 0; i < rankList.size(); ++i) {
        // `try_emplace` keeps the first place of a repeated identifier: ["a", "b", "a"] gives a →
        // 0 and b → 1.
        rankOf.try_emplace(rankList[i], static_cast<int64_t>(i));
    }
    std::unordered_map<std::string, const std::string*> ownerNames;
    for (const Item& item : items) {
        // Keeps a pointer to the smallest name seen per owner; owner X with items "Zed" then
        // "Alpha" ends up with "Alpha".
        auto [slot, inserted] = ownerNames.try_emplace(item.ownerID, &item.name);
        if (!inserted && unicode::localizedStandardCompare(*slot->second, item.name) > 0) {
            slot->second = &item.name;
        }
    }
    std::vector<RankedKey> keys;
    keys.reserve(items.size());
    for (const Item& item : items) {
        RankedKey key;
        key.item = &item;
        auto rank = rankOf.find(item.ownerID);
        // An item that is not chosen goes to tier 2 even when its owner is ranked.
        if (!item.isChosen) {
            key.tier = 2;
        } else if (rank != rankOf.end()) {
            key.tier = 0;
            key.rank = rank->second;
        } else {
            key.tier = 1;
        }
        // `at` finds every owner, because the loop above inserted each item's owner.
        key.ownerName = *ownerNames.at(item.ownerID);
        keys.push_back(std::move(key));
    }
    return sortedPositions(keys, ranked);
}

}  // namespace

std::vector<std::size_t> order(const std::vector<Item>& items, PanelSort sort,
                               const std::vector<std::string>& entries,
                               const std::vector<std::string>& barOrder) {
    switch (sort) {
        case PanelSort::alphabetical:
            return sortedPositions(items, alphabetical);
        case PanelSort::menuBar:
            return rankedOrder(items, barOrder);
        case PanelSort::custom:
            return rankedOrder(items, entries);
    }
    // Reached only when `sort` holds a value outside its enumerators; it falls back to the
    // alphabetical order.
    return sortedPositions(items, alphabetical);
}

std::vector<std::string> orderedOwnerIDs(const std::vector<Owner>& owners, PanelSort sort,
                                         const std::vector<std::string>& entries,
                                         const std::vector<std::string>& barOrder) {
    std::vector<Item> items;
    items.reserve(owners.size());
    for (const Owner& owner : owners) {
        // Key and owner are both the identifier, and every item is chosen, so the ranked sorts put
        // owners only in tiers 0 and 1.
        items.push_back(Item{owner.id, owner.id, owner.name, 0, true});
    }
    std::vector<std::string> ids;
    std::unordered_set<std::string> emitted;
    for (std::size_t position : order(items, sort, entries, barOrder)) {
        // `insert` reports false for an identifier already emitted, so a repeated owner keeps only
        // its first place.
        if (emitted.insert(items[position].ownerID).second) {
            ids.push_back(items[position].ownerID);
        }
    }
    return ids;
}

std::vector<std::string> replacingCampoEntries(const std::vector<std::string>& order,
                                               const std::vector<std::string>& replacements) {
    if (replacements.empty()) {
        return order;
    }
    std::vector<std::string> result;
    for (const std::string& entry : order) {
        // Lowercasing the entry alone is enough because `kCampoOwnerID` is written in lowercase.
        if (unicode::lowercased(entry) != kCampoOwnerID) {
            result.push_back(entry);
        }
    }
    // Replacements go at the end, not where campo stood: ["a", "COM.APPLE.CAMPO", "b"] with ["x"]
    // gives ["a", "b", "x"].
    result.insert(result.end(), replacements.begin(), replacements.end());
    return result;
}

}  // namespace ombrix::PanelOrdering

std::size_t std::hash<ombrix::PanelOrdering::Item>::operator()(
    const ombrix::PanelOrdering::Item& item) const noexcept {
    // Hashes every field that `==` compares, so equal items hash alike.
    return ombrix::ValueHash::all(item.key, item.ownerID, item.name, item.index, item.isChosen);
}
