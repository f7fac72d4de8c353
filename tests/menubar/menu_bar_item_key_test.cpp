/*
 * Checks MenuBarItemKey's text forms, how key owners are derived from running processes, and its
 * JSON coding. description gives the full owner/discriminator text, while logDescription replaces
 * some identifiers by their character count. keyOwners gives each process a distinct owner string,
 * separating clashes by appending the higher pid.
 */
#include "menubar/menu_bar_item_key.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace menu_bar_item_key_test {

TEST(MenuBarItemKeyTest, TextAndLogForms) {
    // 48 characters is the longest identifier the log form still shows; 49 is the first it hides.
    const std::string long48(48, 'a');
    const std::string long49(49, 'a');
    struct Case {
        MenuBarItemKey key;
        std::string text;
        std::string log;
    } cases[] = {
        {MenuBarItemKey::discriminated("com.example.app", std::nullopt, 2), "com.example.app/idx:2",
         "com.example.app/idx:2"},
        // An empty identifier still makes an "id:" key.
        {MenuBarItemKey::discriminated("com.example.app", "", 0),
         "com.example.app/id:", "com.example.app/id:"},
        {MenuBarItemKey::discriminated("o", long48, 0), "o/id:" + long48, "o/id:" + long48},
        {MenuBarItemKey::discriminated("o", long49, 0), "o/id:" + long49, "o/id:(49 characters)"},
        {MenuBarItemKey::discriminated("o", "me@example.com", 0), "o/id:me@example.com",
         "o/id:(14 characters)"},
        {MenuBarItemKey::discriminated("o", "a b", 0), "o/id:a b", "o/id:(3 characters)"},
        {MenuBarItemKey::discriminated("o", "a\tb", 0), "o/id:a\tb", "o/id:(3 characters)"},
        {MenuBarItemKey::discriminated("o", "a\nb", 0), "o/id:a\nb", "o/id:(3 characters)"},
        // Characters, not bytes, are counted.
        {MenuBarItemKey::discriminated("o", "é " + std::string(2, 'x'), 0), "o/id:é xx",
         "o/id:(4 characters)"},
        {MenuBarItemKey{"com.apple.controlcenter", "id:com.apple.menuextra.wifi"},
         "com.apple.controlcenter/id:com.apple.menuextra.wifi",
         "com.apple.controlcenter/id:com.apple.menuextra.wifi"},
    };
    // In these cases the log form hides an identifier longer than 48 characters or holding an @ or
    // any whitespace; idx keys and dotted identifiers are shown as they are.
    for (const Case& c : cases) {
        EXPECT_EQ(c.key.description(), c.text);
        EXPECT_EQ(c.key.logDescription(), c.log) << c.text;
    }
}

TEST(MenuBarItemKeyTest, KeyOwnersOfProcesses) {
    // Two processes of one bundle identifier: the lower pid keeps the plain identifier whatever the order.
    auto owners = MenuBarItemKey::keyOwners({{720, "com.example.sync"},
                                             {640, "com.example.sync"},
                                             {650, std::nullopt},
                                             {700, "com.example.tool.helper"},
                                             {810, "com.example.sync"}});
    // 640 is the lowest of the three sync processes, so it alone keeps the plain identifier; 720
    // and 810 get their pid appended after an @.
    EXPECT_EQ(owners.at(640), "com.example.sync");
    EXPECT_EQ(owners.at(720), "com.example.sync@pid720");
    EXPECT_EQ(owners.at(810), "com.example.sync@pid810");
    // A process with no bundle identifier is owned by pid followed by its number.
    EXPECT_EQ(owners.at(650), "pid650");
    // A helper inside another app keeps its own identifier as key owner.
    EXPECT_EQ(owners.at(700), "com.example.tool.helper");
}

TEST(MenuBarItemKeyTest, AKeyOwnerTakenByALowerPidIsSeparatedWhateverMadeIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<pid_t, std::optional<std::string>>> processes;
        std::map<pid_t, std::string> owners;
    };
    // Clashes with derived owners are settled the same way: in the second case 200's bundle
    // identifier equals 310's derived pid310 and, being lower, keeps it, so 310 becomes
    // pid310@pid310; in the third, 900's identifier equals the key 720 was separated to, so 900 is
    // separated again.
    const Case cases[] = {
        {"the process without a bundle identifier is the lower pid",
         {{400, "pid310"}, {310, std::nullopt}},
         {{310, "pid310"}, {400, "pid310@pid400"}}},
        {"the bundle identifier is the lower pid's",
         {{310, std::nullopt}, {200, "pid310"}},
         {{200, "pid310"}, {310, "pid310@pid310"}}},
        {"a separated key is taken like any other",
         {{720, "com.example.sync"}, {640, "com.example.sync"}, {900, "com.example.sync@pid720"}},
         {{640, "com.example.sync"},
          {720, "com.example.sync@pid720"},
          {900, "com.example.sync@pid720@pid900"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarItemKey::keyOwners(c.processes), c.owners) << c.name;
    }
}

TEST(MenuBarItemKeyTest, JsonCoding) {
    MenuBarItemKey key{"com.example.app", "idx:3"};
    // A key survives a round trip through toJson, and unknown fields such as extra are ignored.
    EXPECT_EQ(MenuBarItemKey::fromJson(key.toJson()), key);
    EXPECT_EQ(MenuBarItemKey::fromJson(Json{{"ownerID", "a"}, {"discriminator", "id:x"}, {"extra", 1}}),
              (MenuBarItemKey{"a", "id:x"}));
    // A missing field, a field of the wrong type or a value that is not an object each give no
    // key.
    for (const Json& bad : {Json{{"ownerID", "a"}}, Json{{"discriminator", "id:x"}},
                            Json{{"ownerID", 1}, {"discriminator", "id:x"}}, Json::array()}) {
        EXPECT_FALSE(MenuBarItemKey::fromJson(bad).has_value()) << bad.dump();
    }
}

}  // namespace menu_bar_item_key_test
}  // namespace
}  // namespace ombrix
