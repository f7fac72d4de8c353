// PanelOrdering: pure rules that put the panel's contents and the remembered bar order in order.
//
// The panel orders its cells (one item per icon) and plain owners (one per owner identifier) by its
// sort: alphabetically, by the menu bar's order or by the person's own order. Names are compared the way
// the Finder sorts file names (`unicode::localizedStandardCompare`); identifiers and keys in plain text
// order. Every comparison is total, so the same items in any input order come out in the same order.
//
// Stateless; callable on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ombrix.h"

namespace ombrix::PanelOrdering {

// The owner under which macOS 27 lists every system item it draws; the recorder replaces it by the
// system items' own order.
inline constexpr const char* kCampoOwnerID = "com.apple.campo";

// An owner identifier with the name the panel shows for it.
struct Owner {
    std::string id;
    std::string name;

    bool operator==(const Owner&) const = default;
};

// One thing to order: a cell, or a plain owner.
struct Item {
    // Unique among the items: a cell's key text ("<owner>/<discriminator>").
    std::string key;
    std::string ownerID;
    std::string name;
    // Its position among its app's icons; 0 for a plain owner.
    int64_t index = 0;
    // False for an icon that is in the panel only because macOS hides it along with the chosen ones.
    bool isChosen = true;

    bool operator==(const Item&) const = default;
};

// The positions of `items` (indices into it) in display order, each exactly once.
//
// Alphabetical: by name, then owner, index and key; chosen and collateral icons mix. Menu bar and
// custom: `barOrder` or `entries` is the rank list (an identifier listed twice keeps its first place);
// chosen items of ranked owners come first in rank order, then the other chosen items, then the
// collateral ones, each group by owner name (an owner's smallest item name), owner, index and key. So
// the icons of one owner always stand together, in the order of their index.
std::vector<std::size_t> order(const std::vector<Item>& items, PanelSort sort,
                               const std::vector<std::string>& entries,
                               const std::vector<std::string>& barOrder);

// The owners' identifiers in display order by the same rules, each once, at its first place.
std::vector<std::string> orderedOwnerIDs(const std::vector<Owner>& owners, PanelSort sort,
                                         const std::vector<std::string>& entries,
                                         const std::vector<std::string>& barOrder);

// `order` unchanged when `replacements` is empty; otherwise `order` without its campo entries (compared
// ignoring case), every other entry in its place, followed by `replacements`. Nothing is deduplicated.
std::vector<std::string> replacingCampoEntries(const std::vector<std::string>& order,
                                               const std::vector<std::string>& replacements);

}  // namespace ombrix::PanelOrdering

template <>
struct std::hash<ombrix::PanelOrdering::Item> {
    std::size_t operator()(const ombrix::PanelOrdering::Item& item) const noexcept;
};
