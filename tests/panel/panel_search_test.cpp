/*
 * Tests the panel's search helpers as plain functions over field records: folding text for
 * comparison, matching multi-word queries across an owner's fields, picking a best match,
 * type-select from a focus, and filtering apps for the add picker. The helpers named and matches
 * build candidates and keep only the matched indices, so each table stays one line per case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_search.h"

namespace ombrix {
namespace {
namespace panel_search_test {

using PanelSearch::Fields;

// The label, process and custom name default to empty or none, so a query can only hit the app
// name unless a case fills more fields.
Fields named(std::string app, std::string label = "", std::string process = "",
             std::optional<std::string> custom = std::nullopt) {
    return Fields{std::move(app), std::move(label), std::move(process), std::move(custom)};
}

std::vector<std::size_t> matches(const std::vector<Fields>& candidates, const std::string& query) {
    return PanelSearch::match(candidates, query).indices;
}

// Folding is applied to both sides: an accent, a full-width letter or a dotless ı in either the
// candidate or the query still matches its plain letter, while an extra letter in the query does
// not match.
TEST(PanelSearchTest, FoldingReadsAccentsWidthAndTheDotlessIAsPlainLetters) {
    struct Case {
        std::string candidate;
        std::string query;
        bool found;
    };
    const Case cases[] = {
        {"Café Menu", "cafe", true},
        {"Cafe Menu", "café", true},
        {"Mail", "\uff2d\uff21\uff29\uff2c", true},  // full-width MAIL
        {"Disk Utility", "d\u0131sk", true},         // typed with the dotless ı
        {"D\u0131sk Tool", "disk", true},            // written with it
        {"Dropbox", "dropboxx", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!matches({named(c.candidate)}, c.query).empty(), c.found)
            << c.candidate << " / " << c.query;
    }
    // Dotted capital İ folds to plain i, not to i followed by a combining dot, and dotless ı folds
    // to i as well.
    EXPECT_EQ(PanelSearch::folded("\u0130STANBUL \u0131"), "istanbul i");
}

// Each word of the query must be found, but the words may come from different fields of one
// candidate; one missing word rejects the candidate.
TEST(PanelSearchTest, EveryWordMustBeFoundButEachInAnyField) {
    const std::vector<Fields> candidates = {
        named("Dropbox", "Sync status", "DropboxHelper"),
        named("Weather", "Sunny", "WeatherAgent", "Forecast"),
    };
    EXPECT_EQ(matches(candidates, "dropbox sync"), std::vector<std::size_t>{0}) << "app name, then label";
    EXPECT_EQ(matches(candidates, "forecast sunny"), std::vector<std::size_t>{1}) << "custom, then label";
    EXPECT_TRUE(matches(candidates, "dropbox nowhere").empty());
    // A query of spaces has no words: everything matches and the first is the best.
    const PanelSearch::Match spaces = PanelSearch::match(candidates, "   ");
    EXPECT_EQ(spaces.indices, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(spaces.best, 0u);
    // With no candidate matched, best is none rather than an index.
    EXPECT_EQ(PanelSearch::match(candidates, "zzz").best, std::nullopt);
}

TEST(PanelSearchTest, TheBestMatchHasAWordStartingWithTheFirstQueryWord) {
    // "Clipnote" only contains "note" inside a word; "Sticky Notes" has a word starting with it.
    const std::vector<Fields> candidates = {named("Clipnote"), named("Sticky Notes"), named("Notes")};
    // The indices keep the candidate order. Both Sticky Notes and Notes have a word starting with
    // note, and the earlier one, index 1, is chosen as best.
    const PanelSearch::Match found = PanelSearch::match(candidates, "note");
    EXPECT_EQ(found.indices, (std::vector<std::size_t>{0, 1, 2})) << "the panel's order is kept";
    EXPECT_EQ(found.best, 1u);
}

// A system: owner is searched by its shown app name only, so its process name and title find
// nothing. The app cell with the same process and title is found by those and by its custom name.
TEST(PanelSearchTest, ASystemItemIsFoundByItsShownNameOnly) {
    PanelCell sound;
    sound.ownerID = "system:sound";
    sound.appName = "Sound";
    sound.item.owner.name = "ControlCenter";
    sound.item.title = "Volume";
    PanelCell app;
    app.ownerID = "com.example.a";
    app.appName = "A";
    app.item.owner.name = "ControlCenter";
    app.item.title = "Volume";
    app.customName = "Mine";
    const std::vector<Fields> fields = {PanelSearch::fields(sound), PanelSearch::fields(app)};
    EXPECT_EQ(matches(fields, "controlcenter"), std::vector<std::size_t>{1});
    EXPECT_EQ(matches(fields, "volume"), std::vector<std::size_t>{1});
    EXPECT_EQ(matches(fields, "mine"), std::vector<std::size_t>{1});
    EXPECT_EQ(matches(fields, "sound"), std::vector<std::size_t>{0});
}

// Repeating one letter cycles through the names starting with it from after the focus: m gives
// Mail at 0, then mm gives Maps, mmm Music, and mmmm wraps to Mail. A longer prefix keeps the
// focus if the focused name still matches (ma on Maps) and otherwise moves on (mu from Mail gives
// Music).
TEST(PanelSearchTest, TypeSelectCyclesFromAfterTheFocusAndKeepsItForALongerPrefix) {
    const std::vector<Fields> candidates = {named("Mail"), named("Maps"), named("Music"), named("Notes")};
    struct Case {
        std::string name;
        std::optional<int64_t> focus;
        std::vector<std::string> buffers;
        std::vector<std::optional<std::size_t>> expected;
    };
    // Each buffer is typed with the focus the previous step gave.
    const Case cases[] = {
        {"nothing focused", std::nullopt, {"m", "mm", "mmm", "mmmm"}, {0, 1, 2, 0}},
        {"focus on the first", 0, {"m", "mm", "mmm"}, {1, 2, 0}},
        {"a longer prefix keeps the focused", 1, {"ma"}, {1}},
        {"a longer prefix moves on", 0, {"mu"}, {2}},
        {"no match", 0, {"x"}, {std::nullopt}},
    };
    for (const Case& c : cases) {
        std::optional<int64_t> focus = c.focus;
        // Each result becomes the focus for the next buffer; a miss leaves the focus as it was.
        for (std::size_t i = 0; i < c.buffers.size(); ++i) {
            const std::optional<std::size_t> got = PanelSearch::typeSelect(candidates, c.buffers[i], focus);
            EXPECT_EQ(got, c.expected[i]) << c.name << " step " << i;
            if (got) {
                focus = static_cast<int64_t>(*got);
            }
        }
    }
    // An empty candidate list or an empty buffer selects nothing.
    EXPECT_EQ(PanelSearch::typeSelect({}, "m", std::nullopt), std::nullopt);
    EXPECT_EQ(PanelSearch::typeSelect(candidates, "", std::nullopt), std::nullopt);
}

// addableApps keeps only running apps with at least one item that are not already hidden. It drops
// the entry whose id matches the passed own id apart from letter case, and it drops the owner with
// no bundle ID. One platform owner is dropped in both runs, and the other is kept only when
// below27 is true.
TEST(PanelSearchTest, TheAddPickerOffersOnlyRunningAppsThatMayBeHidden) {
    auto input = [](std::string id, bool running = true, int64_t items = 1) {
        AppHidingRows::Input row;
        row.id = id;
        row.bundleID = id;
        row.isRunning = running;
        row.itemCount = items;
        return row;
    };
    AppHidingRows::Input pathOwner = input("path:/Tools/x.app");
    // Without a bundle ID this owner is identified only by its path, and it is not offered.
    pathOwner.bundleID.reset();
    const std::vector<AppHidingRows::Input> inputs = {
        input("com.example.a"),
        input("com.example.hidden"),
        input("com.example.stopped", false),
        input("com.example.noitems", true, 0),
        input("com.velmorn.Ombrix"),
        pathOwner,
        input("com.apple.controlcenter"),
        input("com.apple.campo"),
    };
    auto ids = [&](bool below27) {
        std::vector<std::string> kept;
        for (const auto& row : PanelSearch::addableApps(inputs, {"com.example.hidden"}, "com.velmorn.ombrix",
                                                        below27, AppHidingRows::OwnerIDs())) {
            kept.push_back(row.id);
        }
        return kept;
    };
    EXPECT_EQ(ids(true), (std::vector<std::string>{"com.example.a", "com.apple.campo"}));
    EXPECT_EQ(ids(false), std::vector<std::string>{"com.example.a"});
}

}  // namespace panel_search_test
}  // namespace
}  // namespace ombrix
