/*
 * Checks PanelUnlistedOwners: owners keeps, in the given order, the ids of owners that are hidden,
 * running, not drawn, allowlistable and not excluded by a known pid, and a disabled flag empties
 * the result. missingItems returns the remembered items that no current item matches on both
 * identifier and index. Item's JSON coding and hashing are checked last.
 */
#include <gtest/gtest.h>

#include "config/panel_unlisted_owners.h"

namespace ombrix {
namespace {
namespace panel_unlisted_owners_test {

using PanelUnlistedOwners::Item;
using PanelUnlistedOwners::Owner;

// The baseline that every filter in owners passes: a hidden id, running, not drawn, allowlistable
// and without a pid; each case below changes one thing.
Owner unlistedOwner() {
    return Owner{"com.example.hidden", true, false, true, std::nullopt};
}

TEST(PanelUnlistedOwnersTest, OwnersKeepsOnlyHiddenRunningUndrawnAllowlistableOnes) {
    const std::set<std::string> hidden{"com.example.hidden"};
    struct Case {
        const char* what;
        Owner owner;
        std::set<pid_t> excluded;
        bool disabled;
        bool unlisted;
    };
    // Copies the baseline and applies one change, so each case differs from a listed owner in a
    // single field.
    auto with = [](auto change) {
        Owner owner = unlistedOwner();
        change(owner);
        return owner;
    };
    // The disabled flag is labelled below macOS 27. An excluded pid drops an owner only when its
    // pid is set and in the set; an owner with no pid is never excluded.
    const Case cases[] = {
        {"hidden, running, undrawn, allowlistable, no pid", unlistedOwner(), {}, false, true},
        {"below macOS 27", unlistedOwner(), {}, true, false},
        {"not hidden", with([](Owner& o) { o.id = "com.example.shown"; }), {}, false, false},
        {"not running", with([](Owner& o) { o.isRunning = false; }), {}, false, false},
        {"drawn", with([](Owner& o) { o.isDrawn = true; }), {}, false, false},
        {"outside the allowlistable places",
         with([](Owner& o) { o.isAllowlistable = false; }),
         {},
         false,
         false},
        {"pid proved to have no icon", with([](Owner& o) { o.pid = 700; }), {700}, false, false},
        {"pid not among the proved ones", with([](Owner& o) { o.pid = 700; }), {701}, false, true},
        {"no pid, whatever is excluded", unlistedOwner(), {700}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        if (c.unlisted) {
            expected.push_back(c.owner.id);
        }
        // Arguments in order: the owners, the hidden ids, the disabled flag and the excluded pids;
        // the result is a list of ids.
        EXPECT_EQ(PanelUnlistedOwners::owners({c.owner}, hidden, c.disabled, c.excluded), expected) << c.what;
    }
}

TEST(PanelUnlistedOwnersTest, OwnersKeepTheGivenOrder) {
    Owner b = unlistedOwner();
    b.id = "b";
    Owner a = unlistedOwner();
    a.id = "a";
    // The result follows the owners' order b, a, not the hidden set's sorted order a, b.
    EXPECT_EQ(PanelUnlistedOwners::owners({b, a}, {"a", "b"}, false, {}),
              (std::vector<std::string>{"b", "a"}));
}

TEST(PanelUnlistedOwnersTest, BelowMacOS27NoOwnerIsUnlistedWhateverTheOwners) {
    Owner withPID = unlistedOwner();
    withPID.id = "b";
    withPID.pid = 700;
    Owner other = unlistedOwner();
    other.id = "c";
    const std::vector<Owner> owners = {unlistedOwner(), withPID, other};
    const std::set<std::string> hidden = {"com.example.hidden", "b", "c"};
    // Proves first that all three owners are listed with the flag off, so the empty results below
    // come from the flag alone.
    ASSERT_EQ(PanelUnlistedOwners::owners(owners, hidden, false, {}).size(), 3u);
    EXPECT_TRUE(PanelUnlistedOwners::owners(owners, hidden, true, {}).empty());
    EXPECT_TRUE(PanelUnlistedOwners::owners(owners, hidden, true, {701}).empty());
}

TEST(PanelUnlistedOwnersTest, MissingItemsCompareIdentifierAndIndex) {
    struct Case {
        const char* what;
        std::optional<std::vector<Item>> remembered;
        std::vector<Item> current;
        std::vector<Item> missing;
    };
    // An item matches only when both identifier and index are equal, and the order of the current
    // items does not matter. No remembered list and an empty one both give nothing, and the
    // missing items keep the remembered order.
    const Case cases[] = {
        {"index 1 is not read now",
         std::vector<Item>{{std::nullopt, 0}, {std::nullopt, 1}},
         {{std::nullopt, 0}},
         {{std::nullopt, 1}}},
        {"same identifier, other index", std::vector<Item>{{"a", 0}}, {{"a", 1}}, {{"a", 0}}},
        {"identifier against none", std::vector<Item>{{"a", 0}}, {{std::nullopt, 0}}, {{"a", 0}}},
        {"all there", std::vector<Item>{{"a", 0}, {std::nullopt, 1}}, {{std::nullopt, 1}, {"a", 0}}, {}},
        {"nothing remembered", std::nullopt, {}, {}},
        {"an empty list remembered", std::vector<Item>{}, {}, {}},
        {"kept in remembered order", std::vector<Item>{{"z", 2}, {"a", 0}}, {}, {{"z", 2}, {"a", 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelUnlistedOwners::missingItems(c.remembered, c.current), c.missing) << c.what;
    }
}

TEST(PanelUnlistedOwnersTest, ItemCoding) {
    // An absent identifier leaves out the axIdentifier key rather than writing null.
    EXPECT_EQ(Item({std::nullopt, 3}).toJson().dump(), R"({"index":3})");
    EXPECT_EQ(Item({"com.example.item", 0}).toJson().dump(),
              R"({"axIdentifier":"com.example.item","index":0})");

    struct Case {
        const char* json;
        std::optional<Item> item;
    };
    // Reading needs an integer index, so "1" and 1.5 fail, and an axIdentifier must be a string
    // when present. Extra keys are ignored and anything that is not an object fails.
    const Case cases[] = {
        {R"({"index":2})", Item{std::nullopt, 2}},
        {R"({"axIdentifier":"x","index":1,"other":true})", Item{"x", 1}},
        {R"({"axIdentifier":"x"})", std::nullopt},
        {R"({"index":"1"})", std::nullopt},
        {R"({"index":1.5})", std::nullopt},
        {R"({"axIdentifier":4,"index":1})", std::nullopt},
        {R"([1])", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Item::fromJson(Json::parse(c.json)), c.item) << c.json;
    }
    // Equal items must hash alike for Item to work as a key in hashed containers.
    EXPECT_EQ(std::hash<Item>{}(Item{"a", 1}), std::hash<Item>{}(Item{"a", 1}));
}

}  // namespace panel_unlisted_owners_test
}  // namespace
}  // namespace ombrix
