/*
 * Checks PanelOrdering with tables of cases: order must return a permutation of item positions for
 * each sort mode, with custom reading the entries and menu bar reading the bar order, and
 * orderedOwnerIDs must rank owners once each. A permutation test checks that the result does not
 * depend on the order the items arrive in. The last test covers replacingCampoEntries, which swaps
 * a marker entry for a list of replacements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/panel_ordering.h"

namespace ombrix {
namespace {
namespace panel_ordering_test {

using Order = std::vector<std::string>;
using PanelOrdering::Item;
using PanelOrdering::Owner;

// Keys are the owner id plus "/idx:" plus the index, so they are unique per owner and index;
// chosen defaults to true, and collateral() passes false.
Item item(std::string ownerID, std::string name, int64_t index = 0, bool chosen = true) {
    return Item{ownerID + "/idx:" + std::to_string(index), ownerID, std::move(name), index, chosen};
}

Item collateral(std::string ownerID, std::string name, int64_t index = 0) {
    return item(std::move(ownerID), std::move(name), index, false);
}

// The items' keys in the order `order` gives, checking that it lists every position once.
Order orderedKeys(const std::vector<Item>& items, PanelSort sort, const Order& entries = {},
                  const Order& barOrder = {}) {
    // Positions index into items; the loop below requires them to be exactly 0 to n-1 once each,
    // e.g. {2, 0, 1} for three items.
    std::vector<std::size_t> positions = PanelOrdering::order(items, sort, entries, barOrder);
    std::vector<std::size_t> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted[i], i) << "every position once";
    }
    // The loop only walks what was returned, so a short result such as {0, 1} for three items
    // would pass it; this size check catches that.
    EXPECT_EQ(positions.size(), items.size());
    Order keys;
    for (std::size_t position : positions) {
        // at() throws on a position outside items instead of reading past the vector.
        keys.push_back(items.at(position).key);
    }
    return keys;
}

TEST(PanelOrderingTest, OrdersItems) {
    // what labels a failing case; sort, entries and barOrder go to order unchanged.
    struct Case {
        const char* what;
        PanelSort sort;
        Order entries;
        Order barOrder;
        std::vector<Item> items;
        Order expected;
    };
    // Traced expectations: "Item 9" sorts before "Item 10", so numbers compare by value. Equal
    // names fall back to owner, then index, then key: x/id:a, x/id:z, x/idx:1, y/idx:0. Owner o
    // leads p because its smallest name, Alpha, is below Also, and its icons then follow in index
    // order. Unchosen icons mix in by name under alphabetical but come after all chosen ones under
    // custom and menu bar.
    const Case cases[] = {
        {"nothing to order", PanelSort::custom, {"a"}, {}, {}, {}},
        {"names by the value of their numbers",
         PanelSort::alphabetical,
         {},
         {},
         {item("b", "Item 10"), item("a", "Item 9")},
         {"a/idx:0", "b/idx:0"}},
        {"equal names by owner, index, then key",
         PanelSort::alphabetical,
         {},
         {},
         {item("y", "Same"), item("x", "Same", 1), Item{"x/id:z", "x", "Same", 0, true},
          Item{"x/id:a", "x", "Same", 0, true}},
         {"x/id:a", "x/id:z", "x/idx:1", "y/idx:0"}},
        {"alphabetical mixes collateral icons in by name",
         PanelSort::alphabetical,
         {},
         {},
         {item("b", "Beta"), collateral("a", "Alpha")},
         {"a/idx:0", "b/idx:0"}},
        {"custom: entries first in their order, then the others by name",
         PanelSort::custom,
         {"b", "a"},
         {},
         {item("a", "Zed"), item("b", "Alpha"), item("c", "Mid")},
         {"b/idx:0", "a/idx:0", "c/idx:0"}},
        {"an entry listed twice keeps its first place",
         PanelSort::custom,
         {"a", "b", "a"},
         {},
         {item("b", "Alpha"), item("a", "Zed")},
         {"a/idx:0", "b/idx:0"}},
        {"custom reads the entries, not the bar order",
         PanelSort::custom,
         {"a"},
         {"b"},
         {item("b", "Alpha"), item("a", "Zed")},
         {"a/idx:0", "b/idx:0"}},
        {"menu bar reads the bar order, not the entries",
         PanelSort::menuBar,
         {"a"},
         {"b"},
         {item("a", "Alpha"), item("b", "Zed")},
         {"b/idx:0", "a/idx:0"}},
        {"menu bar without a bar order: by name",
         PanelSort::menuBar,
         {},
         {},
         {item("a", "Zed"), item("b", "Alpha"), item("c", "Mid")},
         {"b/idx:0", "c/idx:0", "a/idx:0"}},
        {"an owner's icons stay together in index order under its smallest name",
         PanelSort::custom,
         {},
         {},
         {item("p", "Also"), item("o", "Alpha", 1), item("o", "Beta", 0)},
         {"o/idx:0", "o/idx:1", "p/idx:0"}},
        {"collateral icons come last, even when their owner leads the ranks",
         PanelSort::menuBar,
         {},
         {"c", "a"},
         {collateral("c", "A collateral"), item("z", "Unranked"), item("a", "Ranked")},
         {"a/idx:0", "z/idx:0", "c/idx:0"}},
        {"collateral icons by owner name among themselves",
         PanelSort::custom,
         {"n"},
         {},
         {collateral("n", "Zulu"), collateral("m", "Yankee", 1), collateral("m", "Alpha", 2)},
         {"m/idx:1", "m/idx:2", "n/idx:0"}},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so every failing case is reported with its label.
        EXPECT_EQ(orderedKeys(c.items, c.sort, c.entries, c.barOrder), c.expected) << c.what;
    }
}

TEST(PanelOrderingTest, AnyInputOrderGivesTheSameOrder) {
    // Names that tie on everything but owner, index or key, a collateral icon and an unranked owner.
    std::vector<Item> items = {item("b", "Same"), item("a", "Same", 1), item("a", "Same", 0),
                               collateral("c", "Alpha"), item("d", "Other")};
    for (PanelSort sort : {PanelSort::alphabetical, PanelSort::menuBar, PanelSort::custom}) {
        const Order entries = {"b", "c"};
        // next_permutation only visits arrangements above the current one, so starting from the
        // smallest by key covers all 120 orders of the five items.
        std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.key < y.key; });
        // The same list serves as entries and bar order, so custom and menu bar both have a
        // ranking to apply.
        const Order expected = orderedKeys(items, sort, entries, entries);
        while (std::next_permutation(items.begin(), items.end(),
                                     [](const Item& x, const Item& y) { return x.key < y.key; })) {
            // ASSERT stops at the first differing arrangement instead of reporting up to 119 more;
            // the cast prints which sort mode failed.
            ASSERT_EQ(orderedKeys(items, sort, entries, entries), expected) << static_cast<int>(sort);
        }
    }
}

TEST(PanelOrderingTest, OrderedOwnerIDs) {
    struct Case {
        const char* what;
        PanelSort sort;
        Order entries;
        std::vector<Owner> owners;
        Order expected;
    };
    // In the duplicate case, sorting by name gives a (Alpha), b (Beta), a (Zed); keeping each
    // identifier's first place gives the expected a, b. Equal names fall back to the identifier,
    // so a comes before b.
    const Case cases[] = {
        {"no owners", PanelSort::custom, {"a"}, {}, {}},
        {"custom",
         PanelSort::custom,
         {"b", "a"},
         {{"a", "Zed"}, {"b", "Alpha"}, {"c", "Mid"}},
         {"b", "a", "c"}},
        {"alphabetical, ties by identifier",
         PanelSort::alphabetical,
         {},
         {{"b", "Same"}, {"c", "Alpha"}, {"a", "Same"}},
         {"c", "a", "b"}},
        {"an owner given twice comes once, at its first place",
         PanelSort::alphabetical,
         {},
         {{"a", "Zed"}, {"b", "Beta"}, {"a", "Alpha"}},
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelOrdering::orderedOwnerIDs(c.owners, c.sort, c.entries, {}), c.expected) << c.what;
    }
}

TEST(PanelOrderingTest, ReplacingCampoEntries) {
    struct Case {
        Order order;
        Order replacements;
        Order expected;
    };
    // The cases show the marker matched whatever its case, each occurrence removed and the
    // replacements appended at the end rather than in its place; with no replacements the order is
    // left as it was, marker included.
    const std::vector<Case> cases = {
        {{"a", "COM.APPLE.CAMPO", "b"}, {"x", "y"}, {"a", "b", "x", "y"}},
        {{"a", "com.apple.campo", "b"}, {}, {"a", "com.apple.campo", "b"}},
        // Repeats are left for the memory's merge.
        {{"x", "com.apple.campo", "com.apple.Campo"}, {"x"}, {"x", "x"}},
        {{}, {"x"}, {"x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelOrdering::replacingCampoEntries(c.order, c.replacements), c.expected);
    }
}

}  // namespace panel_ordering_test
}  // namespace
}  // namespace ombrix
