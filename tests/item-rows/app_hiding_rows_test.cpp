/*
 * Tests the AppHidingRows helpers behind the Settings list of apps whose icons can be hidden.
 * ownerKeys and the OwnerIDs sets compare identifiers lower-cased. ownBundleIdentifier reads the
 * main bundle once and falls back to a fixed identifier. rows combines the inputs, hidden ids,
 * search query, own identifier, a flag and the owner sets into each row's shown state, switch
 * enablement, notice and order. isChangeable, isPartOfMacOS, macOSNotice, sortsBefore and detail
 * are also checked on their own, and each case builds its Input through the app helper.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "item-rows/app_hiding_rows.h"
#include "menubar/program_context.h"
#include "runtime/string_catalog.h"

namespace ombrix {
namespace {
namespace app_hiding_rows_test {

using AppHidingRows::Input;
using AppHidingRows::Notice;
using NoticeKind = AppHidingRows::Notice::Kind;

constexpr const char* kOwn = "com.velmorn.ombrix";

// Gives the input a name equal to its id and no bundle identifier unless one is passed, leaving
// every other field at Input's defaults.
Input app(std::string id, std::optional<std::string> bundleID = std::nullopt) {
    Input input;
    input.id = std::move(id);
    input.name = input.id;
    input.bundleID = std::move(bundleID);
    return input;
}

// Keeps the order rows returned, so comparing these ids also checks the sort.
std::vector<std::string> ids(const std::vector<AppHidingRows::Row>& rows) {
    std::vector<std::string> result;
    for (const AppHidingRows::Row& row : rows) {
        result.push_back(row.app.id);
    }
    return result;
}

TEST(AppHidingRowsTest, OwnerKeysAreTheIdThenTheBundleIdentifierLowerCased) {
    Input input = app("Com.Example.Mixed", "Com.Example.Mixed");
    // Nothing is removed when both are the same.
    EXPECT_EQ(AppHidingRows::ownerKeys(input),
              (std::vector<std::string>{"com.example.mixed", "com.example.mixed"}));
    // A present but empty bundle identifier still yields a second key, the empty string.
    input.bundleID = "";
    EXPECT_EQ(AppHidingRows::ownerKeys(input), (std::vector<std::string>{"com.example.mixed", ""}));
    // A path id is lower-cased whole, path included, and with no bundle identifier only one key is
    // made.
    input.id = "path:/Apps/Tool";
    input.bundleID.reset();
    EXPECT_EQ(AppHidingRows::ownerKeys(input), (std::vector<std::string>{"path:/apps/tool"}));
}

TEST(AppHidingRowsTest, TheOwnerSetsAreLowerCased) {
    const AppHidingRows::OwnerIDs owners;
    // Only five of the twelve identifiers are checked by name.
    EXPECT_EQ(owners.macOSOwnerIDs.size(), 12u);
    for (const char* id : {"com.apple.controlcenter", "com.apple.menubaragent", "com.apple.loginwindow",
                           "com.apple.wifi.wifiagent", "com.apple.textinputmenuagent"}) {
        EXPECT_TRUE(owners.macOSOwnerIDs.contains(id)) << id;
    }
    EXPECT_FALSE(owners.macOSOwnerIDs.contains("com.apple.MenuBarAgent"));  // looked up lower-cased only
    EXPECT_FALSE(owners.macOSOwnerIDs.contains("com.apple.campo"));
    // These two smaller sets sort owners further: the partly hidden ones and the ones that stay
    // shown.
    EXPECT_EQ(owners.partlyHiddenOwnerIDs,
              (std::set<std::string>{"com.apple.controlcenter", "com.apple.menubaragent"}));
    EXPECT_EQ(owners.staysShownOwnerIDs,
              (std::set<std::string>{"com.apple.textinputmenuagent", "com.apple.wifi.wifiagent",
                                     "com.apple.airplayuiagent"}));
}

// A Bundles double whose main bundle has a CFBundleIdentifier only when one is given, whose
// lookups by name always fail with notFound, and which counts main-bundle reads.
class FixedBundles : public Bundles {
public:
    explicit FixedBundles(std::optional<std::string> identifier) {
        if (identifier) {
            info_.infoDictionary["CFBundleIdentifier"] = *identifier;
        }
    }
    BundleInfo mainBundle() const override {
        // reads is mutable so that the const mainBundle can count; the test expects exactly one
        // read per call.
        ++reads;
        return info_;
    }
    BundleLookup bundle(const std::string&) const override { return BundleError::notFound; }

    mutable int reads = 0;

private:
    BundleInfo info_;
};

// An empty identifier is treated like a missing one, and both fall back to kOwn.
TEST(AppHidingRowsTest, TheOwnBundleIdentifierIsTheMainBundlesElseTheFixedOne) {
    const struct {
        std::optional<std::string> identifier;
        std::string expected;
    } cases[] = {
        {"com.example.Renamed", "com.example.Renamed"},
        {std::nullopt, kOwn},
        {"", kOwn},
    };
    for (const auto& c : cases) {
        const FixedBundles bundles(c.identifier);
        EXPECT_EQ(AppHidingRows::ownBundleIdentifier(bundles), c.expected);
        EXPECT_EQ(bundles.reads, 1);
    }
}

// In the case names, a true flag goes with "below 27" and a false one with "on 27".
TEST(AppHidingRowsTest, TheSwitchAndNoticeFollowTheIdTheChoiceAndWhereTheAppLives) {
    const AppHidingRows::OwnerIDs owners;
    Input pathApp = app("path:/Tools/X");
    // Equal to kOwn only after lower-casing, and the case "own in another case" still gets
    // cannotHide with its switch disabled.
    Input own = app("COM.VELMORN.OMBRIX", "com.velmorn.ombrix");
    // The id is in the stays-shown set and the bundle identifier in the partly hidden set, and the
    // partly hidden notice wins.
    Input mixedOwner = app("com.apple.TextInputMenuAgent", "com.apple.MenuBarAgent");
    Input outside = app("com.example.outside", "com.example.outside");
    outside.isAllowlistable = false;
    Input homeApp = outside;
    homeApp.isInHomeApplications = true;
    // Shares isInHomeApplications with homeApp but has only a path id and no bundle identifier, so
    // its notice's second flag is false and its switch is disabled.
    Input homeWithoutID = app("path:/Users/me/Applications/Tool.app");
    homeWithoutID.isAllowlistable = false;
    homeWithoutID.isInHomeApplications = true;
    // The notDrawn notice needs the app to be running and shown: hiding it or stopping it leaves
    // no notice at all.
    Input notDrawn = app("com.example.quiet", "com.example.quiet");
    notDrawn.isRunning = true;
    notDrawn.isNotDrawn = true;
    Input stopped = notDrawn;
    stopped.isRunning = false;
    const struct {
        const char* name;
        Input input;
        bool flag;
        bool hidden;
        bool shown;
        bool canChange;
        std::optional<Notice> notice;
    } cases[] = {
        {"path hidden", pathApp, true, true, false, true, Notice{NoticeKind::cannotHide}},
        {"path shown", pathApp, true, false, true, false, Notice{NoticeKind::cannotHide}},
        {"own in another case", own, true, false, true, false, Notice{NoticeKind::cannotHide}},
        {"own on 27", own, false, false, true, false, Notice{NoticeKind::cannotHide}},
        {"system unit", app("system:wifi"), true, false, true, false, Notice{NoticeKind::cannotHide}},
        {"empty id", app(""), true, false, true, false, Notice{NoticeKind::cannotHide}},
        {"control center below 27", app("com.apple.controlcenter"), true, false, true, false,
         Notice{NoticeKind::partOfMacOS}},
        {"control center on 27", app("com.apple.controlcenter"), false, false, true, false,
         Notice{NoticeKind::partOfMacOSPartlyHiddenByMacOS}},
        {"control center hidden on 27", app("com.apple.controlcenter"), false, true, false, true,
         Notice{NoticeKind::partOfMacOSPartlyHiddenByMacOS}},
        {"wifi agent below 27", app("com.apple.wifi.WiFiAgent"), true, false, true, false,
         Notice{NoticeKind::partOfMacOS}},
        {"wifi agent on 27", app("com.apple.wifi.WiFiAgent"), false, false, true, false,
         Notice{NoticeKind::partOfMacOS}},
        {"siri on 27", app("com.apple.Siri"), false, false, true, false,
         Notice{NoticeKind::partOfMacOSHiddenByMacOS}},
        {"partly hidden set tried on all keys first", mixedOwner, false, false, true, false,
         Notice{NoticeKind::partOfMacOSPartlyHiddenByMacOS}},
        {"outside shown", outside, false, false, true, true,
         Notice{NoticeKind::outsideApplications, true, false}},
        {"outside hidden", outside, false, true, false, true,
         Notice{NoticeKind::outsideApplications, false, false}},
        {"home shown", homeApp, false, false, true, true,
         Notice{NoticeKind::outsideApplications, true, true}},
        {"home without bundle id", homeWithoutID, false, false, true, false,
         Notice{NoticeKind::outsideApplications, true, false}},
        {"outside part of macOS",
         [] {
             // Siri on 27 normally gets partOfMacOSHiddenByMacOS, but once it is not allowlistable
             // the outsideApplications notice is chosen instead.
             Input input = app("com.apple.Siri");
             input.isAllowlistable = false;
             return input;
         }(),
         false, false, true, false, Notice{NoticeKind::outsideApplications, true, false}},
        {"not drawn", notDrawn, false, false, true, true, Notice{NoticeKind::notDrawn}},
        {"not drawn but hidden", notDrawn, false, true, false, true, std::nullopt},
        {"not running", stopped, false, false, true, true, std::nullopt},
        {"ordinary", app("com.example.plain", "com.example.plain"), true, false, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        std::set<std::string> hidden;
        // The hidden set is keyed by the input's id.
        if (c.hidden) {
            hidden.insert(c.input.id);
        }
        const std::vector<AppHidingRows::Row> rows =
            AppHidingRows::rows({c.input}, hidden, "", kOwn, c.flag, owners);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].isShownInMenuBar, c.shown) << c.name;
        EXPECT_EQ(rows[0].canChange, c.canChange) << c.name;
        EXPECT_EQ(rows[0].notice, c.notice) << c.name;
        // A shown app's switch is enabled exactly when the shared rule lets it hide.
        if (!c.hidden) {
            EXPECT_EQ(rows[0].canChange, AppHidingRows::isChangeable(c.input, kOwn, owners)) << c.name;
        }
    }
}

TEST(AppHidingRowsTest, OnlyTheIdOfAnAppDecidesWhetherItMayHideButAnyKeyMakesItPartOfMacOS) {
    const AppHidingRows::OwnerIDs owners;
    // An app that names a macOS process only as its bundle identifier.
    const Input helper = app("com.example.helper", "com.apple.Siri");
    EXPECT_TRUE(AppHidingRows::isChangeable(helper, kOwn, owners));
    EXPECT_TRUE(AppHidingRows::isPartOfMacOS(helper, owners));
    EXPECT_FALSE(AppHidingRows::isPartOfMacOS(app("com.example.plain", ""), owners));
    // macOSNotice gives a notice even for an empty id; with the flag false it is the
    // hidden-by-macOS kind.
    EXPECT_EQ(AppHidingRows::macOSNotice(app(""), false, owners),
              Notice{NoticeKind::partOfMacOSHiddenByMacOS});
}

TEST(AppHidingRowsTest, NoticesReadTheirTextsFromTheCatalogInEnglishAndTurkish) {
    const struct {
        Notice notice;
        const char* english;
    } cases[] = {
        {{NoticeKind::partOfMacOS}, "Part of macOS, so its icons always stay in the menu bar."},
        {{NoticeKind::partOfMacOSHiddenByMacOS},
         "Part of macOS. Ombrix never hides it, but macOS hides it while Ombrix hides icons."},
        {{NoticeKind::partOfMacOSPartlyHiddenByMacOS},
         "Part of macOS. Ombrix never hides it, but macOS hides some of its items while Ombrix hides icons."},
        {{NoticeKind::cannotHide}, "Ombrix cannot hide this app's icons."},
        {{NoticeKind::notDrawn},
         "Not shown in the menu bar right now (turned off in System Settings, or no room)."},
        {{NoticeKind::outsideApplications, true, false},
         "macOS hides it while Ombrix hides icons, because it runs outside the Applications folder. It shows "
         "in "
         "the panel instead."},
        {{NoticeKind::outsideApplications, true, true},
         "macOS hides it while Ombrix hides icons, because it runs from the Applications folder in your home "
         "folder. To keep it in the menu bar, move it to the main Applications folder, then open it from "
         "there."},
        {{NoticeKind::outsideApplications, false, false},
         "It shows in the panel. It runs outside the Applications folder, so hiding it also hides the other "
         "apps "
         "outside that folder."},
        {{NoticeKind::outsideApplications, false, true},
         "It shows in the panel. It runs from the Applications folder in your home folder, so hiding it also "
         "hides the other apps outside the main Applications folder."},
    };
    const StringCatalog& catalog = StringCatalog::shared();
    std::set<std::string> texts;
    for (const auto& c : cases) {
        EXPECT_EQ(c.notice.text(), c.english);
        // Each English text must have a Turkish entry in the catalog, and that entry must differ
        // from the English.
        EXPECT_TRUE(catalog.contains(c.english, "tr")) << c.english;
        EXPECT_NE(catalog.text(c.english, "tr"), c.english);
        texts.insert(c.notice.text());
    }
    // The set's size equals the number of cases only when no two notices share a text.
    EXPECT_EQ(texts.size(), std::size(cases));
}

TEST(AppHidingRowsTest, TheSearchFoldsCaseAccentsAndTheDotlessIAndSkipsPathIds) {
    Input siri = app("com.apple.Siri");
    siri.name = "Siri";
    Input cafe = app("com.example.cafe-bar", "com.example.cafe-bar");
    cafe.name = "Café";
    Input weather = app("path:/Apps/weather-tool");
    weather.name = "Forecast";
    Input renamed = app("path:/Apps/x");
    renamed.name = "X";
    // Searching "radar" finds this app by its customName, yet it sorts last by its name "X", after
    // Siri.
    renamed.customName = "Radar";
    Input process = app("com.example.p");
    process.name = "Pane";
    process.processName = "PaneHelper";
    const std::vector<Input> inputs{siri, cafe, weather, renamed, process};
    const struct {
        const char* query;
        std::vector<std::string> expected;  // in sorted order
    } cases[] = {
        {"",
         {"com.example.cafe-bar", "path:/Apps/weather-tool", "com.example.p", "com.apple.Siri",
          "path:/Apps/x"}},
        {"   ",
         {"com.example.cafe-bar", "path:/Apps/weather-tool", "com.example.p", "com.apple.Siri",
          "path:/Apps/x"}},
        {"  weather ", {}},
        {"s\u0131ri", {"com.apple.Siri"}},
        {"SIRI", {"com.apple.Siri"}},
        {"cafe", {"com.example.cafe-bar"}},
        {"radar", {"path:/Apps/x"}},
        {"helper", {"com.example.p"}},
        {"apps", {}},
        {"com.apple", {"com.apple.Siri"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(AppHidingRows::rows(inputs, {}, c.query, kOwn, true, AppHidingRows::OwnerIDs())),
                  c.expected)
            << "'" << c.query << "'";
    }
    // Spaces around a query do not take part in the match.
    Input forecast = app("com.example.weather");
    forecast.name = "Weather";
    // Both the trailing newline and the surrounding spaces are trimmed before matching.
    EXPECT_EQ(ids(AppHidingRows::rows({forecast}, {}, "  weather \n", kOwn, true, AppHidingRows::OwnerIDs())),
              std::vector<std::string>{"com.example.weather"});
}

TEST(AppHidingRowsTest, RunningAppsComeFirstThenNamesAsTheFinderOrdersThemThenIds) {
    const auto named = [](std::string id, std::string name, bool running) {
        Input input = app(std::move(id));
        input.name = std::move(name);
        input.isRunning = running;
        return input;
    };
    const struct {
        const char* name;
        Input a;
        Input b;
        bool expected;
    } cases[] = {
        {"running first", named("z", "Zed", true), named("a", "Alpha", false), true},
        {"not running after", named("a", "Alpha", false), named("z", "Zed", true), false},
        {"numbers by value", named("b", "App 2", true), named("a", "App 10", true), true},
        {"numbers by value, reversed", named("a", "App 10", true), named("b", "App 2", true), false},
        {"same name by id", named("com.a", "Same", true), named("com.b", "Same", true), true},
        {"same name by id, reversed", named("com.b", "Same", true), named("com.a", "Same", true), false},
        {"equal ids", named("com.a", "Same", true), named("com.a", "Same", true), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppHidingRows::sortsBefore(c.a, c.b), c.expected) << c.name;
    }
}

TEST(AppHidingRowsTest, TheDetailLineJoinsADifferingProcessNameAndTheBundleIdentifier) {
    const auto input = [](std::string name, std::string processName, std::optional<std::string> bundleID) {
        Input made = app("com.example.tunewell", std::move(bundleID));
        made.name = std::move(name);
        made.processName = std::move(processName);
        return made;
    };
    const struct {
        Input input;
        const char* expected;
    } cases[] = {
        {input("Tunewell", "Tunewell Helper", "com.example.tunewell"),
         "Tunewell Helper \u00B7 com.example.tunewell"},
        {input("Tunewell", "tunewell", std::nullopt), "tunewell"},
        {input("Tunewell", "Tunewell", std::nullopt), ""},
        {input("Tunewell", "Tunewell", ""), ""},
        {input("Tunewell", "", "com.example.tunewell"), "com.example.tunewell"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppHidingRows::detail(c.input), c.expected);
    }
}

}  // namespace app_hiding_rows_test
}  // namespace
}  // namespace ombrix
