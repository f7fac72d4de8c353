/*
 * Tests Allowlist::compute, which turns hidden, running and allowed bundle IDs, the program's own
 * ID, and omitted and leased system item codes into an optional allowlist. It also tests
 * systemItemOmissions, omittedUnitIDs, showsBeyond, admitsBundleID, the JSON form and hashing.
 * Each test edits the baseline from typicalInputs, so hidden Slack is running and an allowlist
 * comes back unless a test removes that. The cases show several rules. Bundle IDs compare ignoring
 * case. Leases, the program itself and system owners stay allowed. Some system item codes cannot
 * be omitted.
 */
#include "hiding/allowlist.h"

#include <gtest/gtest.h>

#include "support/hash_checks.h"

namespace ombrix {
namespace {
namespace allowlist_test {

// These version flags stand for 27.2, where SystemItemOmissions expects more codes omitted than on
// 27.1.
const OSVersionFlags kMacOS27_2(OSVersion{27, 2, 0});

// A Mac on which Slack and Zoom run and the person hides Slack.
AllowlistInputs typicalInputs() {
    AllowlistInputs inputs;
    inputs.hiddenBundleIDs = {"com.tinyspeck.slackmacgap"};
    inputs.runningBundleIDs = {"com.tinyspeck.slackmacgap", "us.zoom.xos"};
    inputs.allowedUniverse = {"com.tinyspeck.slackmacgap", "us.zoom.xos", "com.example.Notes"};
    // LeasesSystemOwnersAndItselfAlwaysStayAllowed shows that this ID stays allowed even when it
    // is hidden in a different case.
    inputs.ownBundleID = "com.velmorn.ombrix";
    return inputs;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// When none of the hidden apps is running, compute gives nullopt, and omitted codes or bundle IDs
// do not create an allowlist on their own.
TEST(AllowlistTest, NoRunningHiddenAppGivesNoAllowlist) {
    AllowlistInputs inputs = typicalInputs();
    inputs.hiddenBundleIDs = {"com.example.NotRunning"};
    inputs.omittedSystemItems = {5};
    inputs.omittedBundleIDs = {"com.apple.campo"};
    EXPECT_FALSE(Allowlist::compute(inputs));

    inputs = typicalInputs();
    // The lease is spelled in upper case and still cancels the hidden ID, so leases match ignoring
    // case.
    inputs.temporarilyAllowed = {"COM.TINYSPECK.SLACKMACGAP"};
    EXPECT_FALSE(Allowlist::compute(inputs)) << "the only hidden app is shown by a lease";
}

// The allowlist takes the allowed universe, the running apps, the own ID and the two Apple IDs,
// which are added though no input lists them. It drops the hidden apps, keeps the list sorted, and
// holds codes 0 to 8 when nothing is omitted.
TEST(AllowlistTest, KeepsEverySeenAppButTheHiddenOnes) {
    const std::optional<Allowlist> allowlist = Allowlist::compute(typicalInputs());
    ASSERT_TRUE(allowlist);
    EXPECT_FALSE(contains(allowlist->bundleIdentifiers, "com.tinyspeck.slackmacgap"));
    for (const char* id : {"us.zoom.xos", "com.example.Notes", "com.velmorn.ombrix", "com.apple.MenuBarAgent",
                           "com.apple.loginwindow"}) {
        EXPECT_TRUE(contains(allowlist->bundleIdentifiers, id)) << id;
    }
    EXPECT_TRUE(std::is_sorted(allowlist->bundleIdentifiers.begin(), allowlist->bundleIdentifiers.end()));
    EXPECT_EQ(allowlist->systemItems, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Zoom is kept by its lease, Spotlight as a system owner and the upper-cased own ID as the program
// itself; only Slack is removed.
TEST(AllowlistTest, LeasesSystemOwnersAndItselfAlwaysStayAllowed) {
    AllowlistInputs inputs = typicalInputs();
    inputs.hiddenBundleIDs = {"com.tinyspeck.slackmacgap", "us.zoom.xos", "com.apple.Spotlight",
                              "COM.VELMORN.OMBRIX"};
    inputs.temporarilyAllowed = {"us.zoom.xos"};
    const std::optional<Allowlist> allowlist = Allowlist::compute(inputs);
    ASSERT_TRUE(allowlist);
    EXPECT_TRUE(contains(allowlist->bundleIdentifiers, "us.zoom.xos"));
    EXPECT_TRUE(contains(allowlist->bundleIdentifiers, "com.apple.Spotlight"));
    EXPECT_TRUE(contains(allowlist->bundleIdentifiers, "com.velmorn.ombrix"));
    EXPECT_FALSE(contains(allowlist->bundleIdentifiers, "com.tinyspeck.slackmacgap"));
}

// The running set's spelling comes before the universe's two other spellings of the same ID, so
// only com.Example.Notes survives; the empty ID is dropped.
TEST(AllowlistTest, CaseVariantsAppearOnceInTheEarlierListsSpelling) {
    AllowlistInputs inputs = typicalInputs();
    inputs.runningBundleIDs.insert("com.Example.Notes");
    inputs.allowedUniverse.insert("COM.EXAMPLE.NOTES");
    inputs.allowedUniverse.insert("");
    const std::optional<Allowlist> allowlist = Allowlist::compute(inputs);
    ASSERT_TRUE(allowlist);
    EXPECT_TRUE(contains(allowlist->bundleIdentifiers, "com.Example.Notes"));
    EXPECT_FALSE(contains(allowlist->bundleIdentifiers, "com.example.Notes"));
    EXPECT_FALSE(contains(allowlist->bundleIdentifiers, "COM.EXAMPLE.NOTES"));
    EXPECT_FALSE(contains(allowlist->bundleIdentifiers, ""));
}

TEST(AllowlistTest, OmittedCodesAndBundleIDs) {
    struct Case {
        std::string name;
        std::set<int> omitted;
        std::set<int> leased;
        std::vector<int> expected;
    };
    // In the last row, omitting 0, 1, 4 and 7 with 1 leased back removes only 0 and 7, because 4
    // is among the codes that stay, as the first row shows for 2, 4 and 8.
    const std::vector<Case> cases{
        {"always-allowed codes stay", {2, 4, 8}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"code 5 is removed", {5}, {}, {0, 1, 2, 3, 4, 6, 7, 8}},
        {"a lease keeps code 5", {5}, {5}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"several codes", {0, 1, 4, 7}, {1}, {1, 2, 3, 4, 5, 6, 8}},
    };
    for (const Case& c : cases) {
        AllowlistInputs inputs = typicalInputs();
        inputs.omittedSystemItems = c.omitted;
        inputs.temporarilyAllowedSystemItems = c.leased;
        // Dereferencing without a check relies on the baseline's running hidden app always giving
        // an allowlist.
        EXPECT_EQ(Allowlist::compute(inputs)->systemItems, c.expected) << c.name;
    }

    AllowlistInputs inputs = typicalInputs();
    inputs.allowedUniverse.insert("com.apple.campo");
    inputs.omittedBundleIDs = {"com.apple.campo"};
    // An omitted bundle ID is removed even though the allowed universe lists it.
    EXPECT_FALSE(contains(Allowlist::compute(inputs)->bundleIdentifiers, "com.apple.campo"));
}

// systemItemOmissions turns hidden "system:" unit names into the item codes, bundle IDs and unit
// IDs to omit for a given OS version. Focus, siri and the unknown name yield no unit ID.
TEST(AllowlistTest, SystemItemOmissions) {
    const std::set<std::string> hidden{"system:sound", "system:battery", "system:spotlight", "system:focus",
                                       "system:siri",  "system:unknown", "system:bluetooth"};
    const SystemItemOmissions on27_2 = systemItemOmissions(hidden, false, kMacOS27_2);
    EXPECT_EQ(on27_2.systemItems, (std::set<int>{0, 1, 5}));
    EXPECT_EQ(on27_2.bundleIDs, (std::set<std::string>{"com.apple.campo"}));
    EXPECT_EQ(on27_2.unitIDs, (std::set<std::string>{"system:battery", "system:bluetooth", "system:sound",
                                                     "system:spotlight"}));

    // Sound and bluetooth are not verified on 27.1, so they are not omitted.
    const SystemItemOmissions on27_1 =
        systemItemOmissions(hidden, false, OSVersionFlags(OSVersion{27, 1, 0}));
    EXPECT_EQ(on27_1.systemItems, (std::set<int>{0}));

    // With the second argument true on 26.6, nothing at all is omitted.
    EXPECT_EQ(systemItemOmissions(hidden, true, OSVersionFlags(OSVersion{26, 6, 0})), SystemItemOmissions{});
}

// Of the five units only sound and spotlight come back when code 0 is omitted but leased. Battery,
// focus and the unknown name are not returned.
TEST(AllowlistTest, OmittedUnitIDsTakeEffectOnlyWithAnAllowlist) {
    AllowlistInputs inputs = typicalInputs();
    inputs.omittedSystemItems = {5, 0};
    inputs.temporarilyAllowedSystemItems = {0};
    inputs.omittedBundleIDs = {"com.apple.campo"};
    const std::set<std::string> units{"system:sound", "system:battery", "system:spotlight", "system:focus",
                                      "system:nope"};
    EXPECT_EQ(omittedUnitIDs(units, inputs), (std::set<std::string>{"system:sound", "system:spotlight"}));

    // With nothing hidden, compute gives no allowlist, so no unit is omitted either.
    inputs.hiddenBundleIDs.clear();
    EXPECT_TRUE(omittedUnitIDs(units, inputs).empty());
}

// showsBeyond holds when the receiver allows an ID or code the argument lacks. An extra ID or an
// extra code is enough, while a mere difference in case is not.
TEST(AllowlistTest, ShowsBeyondIsNotSymmetric) {
    const Allowlist smaller{{0, 1, 2}, {"com.a", "com.b"}};
    const Allowlist wider{{0, 1, 2}, {"com.a", "com.b", "com.c"}};
    EXPECT_TRUE(wider.showsBeyond(smaller));
    EXPECT_FALSE(smaller.showsBeyond(wider));
    EXPECT_FALSE(Allowlist({{0}, {"COM.A"}}).showsBeyond(Allowlist{{0}, {"com.a"}}));
    EXPECT_TRUE(Allowlist({{0, 5}, {}}).showsBeyond(Allowlist{{0}, {}}));
}

// With no allowlist every ID is admitted. With one, only a listed ID matches, ignoring case, so a
// longer ID sharing a prefix and the empty ID are refused.
TEST(AllowlistTest, AdmitsBundleIDIgnoringCaseAndEverythingWithoutAnAllowlist) {
    const Allowlist allowlist{{}, {"com.example.mail", "com.example.notes"}};
    const struct {
        std::optional<Allowlist> allowlist;
        std::string_view bundleID;
        bool admitted;
    } cases[] = {
        {std::nullopt, "com.example.anything", true},
        {allowlist, "com.example.mail", true},
        {allowlist, "COM.Example.Notes", true},
        {allowlist, "com.example.mailer", false},
        {allowlist, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Allowlist::admitsBundleID(c.allowlist, c.bundleID), c.admitted) << c.bundleID;
    }
}

TEST(AllowlistTest, JSONRoundTrip) {
    const Allowlist allowlist{{0, 2, 5}, {"com.a", "com.b"}};
    // The dump lists the keys alphabetically, not in member order.
    EXPECT_EQ(allowlist.toJSON().dump(), R"({"bundleIdentifiers":["com.a","com.b"],"systemItems":[0,2,5]})");
    EXPECT_EQ(Allowlist::fromJSON(allowlist.toJSON()), allowlist);
    // fromJSON refuses a negative code and a missing bundleIdentifiers key.
    EXPECT_FALSE(Allowlist::fromJSON(Json{{"systemItems", {-1}}, {"bundleIdentifiers", Json::array()}}));
    EXPECT_FALSE(Allowlist::fromJSON(Json{{"systemItems", Json::array()}}));
}

// Each edit, a mere reordering included, must count as a change to expectEveryFieldTakesPart, so
// element order matters in both vectors.
TEST(AllowlistTest, HashesFieldByField) {
    testing::expectEveryFieldTakesPart<Allowlist>(
        {{0, 2, 5}, {"com.a", "com.b"}},
        {
            {"systemItems",
             [](Allowlist& a) {
                 a.systemItems = {0, 2};
             }},
            {"systemItems order",
             [](Allowlist& a) {
                 a.systemItems = {2, 0, 5};
             }},
            {"bundleIdentifiers", [](Allowlist& a) { a.bundleIdentifiers.push_back("com.c"); }},
            {"bundleIdentifiers order",
             [](Allowlist& a) {
                 a.bundleIdentifiers = {"com.b", "com.a"};
             }},
        });
}

}  // namespace allowlist_test
}  // namespace
}  // namespace ombrix
