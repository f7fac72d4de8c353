/*
 * Checks the system-item row helpers. name() maps exact ids to names in the current catalog
 * language. rows() builds the settings list from a unit reading below macOS 27 and from a ledger
 * from macOS 27 on, with lock, shown, change, hold, caption and search-filter flags. text()
 * returns caption texts, and panelCells27() picks ledger items as panel cells. Helpers record()
 * and row() build inputs and expected rows, so each case states only the flags it changes.
 */
#include <gtest/gtest.h>

#include "item-rows/system_item_rows.h"
#include "runtime/string_catalog.h"

namespace ombrix {
namespace {

// Builds version flags with patch zero, since the cases vary only major and minor; for example,
// macOS(15, 5) against macOS(15, 6) switches the locked case below.
OSVersionFlags macOS(int major, int minor) {
    return OSVersionFlags(OSVersion{major, minor, 0});
}

class SystemItemRowsTest : public ::testing::Test {
protected:
    // Restores English after each fixture test, so a language set here, such as Turkish below,
    // does not leak into tests that compare English names.
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

// Each case pairs an id with its expected English name, or with nullopt where name() must return
// nothing: units without a name, an id cased differently and the empty id.
TEST_F(SystemItemRowsTest, NamesEveryNamedUnitAndNothingElse) {
    const struct {
        std::string_view id;
        std::optional<std::string> english;
    } cases[] = {
        {"system:sound", "Sound"},
        {"system:screen-mirroring", "Screen Mirroring"},
        {"system:user", "Fast User Switching"},
        {"system:wifi", "Wi\u2011Fi"},  // a non-breaking hyphen keeps the name on one line
        {"system:bluetooth", "Bluetooth"},
        {"system:clock", std::nullopt},
        {"system:controlcenter", std::nullopt},
        {"System:Sound", std::nullopt},  // ids compare exactly
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming the id labels a failure with the case that caused it.
        EXPECT_EQ(SystemItemRows::name(c.id), c.english) << c.id;
    }
}

TEST_F(SystemItemRowsTest, NamesFollowTheCurrentLanguage) {
    // Only the catalog language changes while the id stays the same, so name() reads the current
    // language on each call.
    StringCatalog::setCurrentLanguage("tr");
    EXPECT_EQ(SystemItemRows::name("system:battery"), "Pil");
}

}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {

using SystemItemRows::Caption;
using SystemItemRows::Row;

// The key joins owner and identifier with a slash, the same shape unitInputs produces for an item
// that has both fields.
SystemItemUnits::Record record(const std::string& identifier) {
    return {"com.apple.controlcenter/" + identifier, "com.apple.controlcenter", identifier};
}

// The expected name equals the id because these cases pass no name map; seen defaults to true,
// caption to none and left-out to false, so cases list only what differs.
Row row(std::string id, bool locked, bool shown, bool canChange, bool held, bool seen = true,
        std::optional<Caption> caption = std::nullopt, bool leftOut = false) {
    Row r;
    r.id = id;
    r.name = id;
    r.isLocked = locked;
    r.isShownInMenuBar = shown;
    r.canChange = canChange;
    r.isHeldByRemoval = held;
    r.isSeen = seen;
    r.caption = caption;
    r.isLeftOutOfPanel = leftOut;
    return r;
}

// The ledger argument holds system:wifi, which appears in no expected row, so below 27 the ledger
// plays no part here.
TEST(SystemItemRowsBuildTest, BelowMacOS27RowsComeFromTheReadingInTableOrder) {
    const std::vector<SystemItemUnits::Record> reading{record("com.apple.menuextra.display"),
                                                       record("com.apple.menuextra.sound"),
                                                       record("com.apple.menuextra.focusmode")};
    // Each case gives the minor on major 15, the hidden ids, an optional unresolved removal and
    // the rows expected in order. In the removal case the shown sound and focus become held and
    // unchangeable, the hidden display stays changeable, and the removal's own unit is appended
    // unseen.
    const struct {
        const char* what;
        int minor;
        std::set<std::string> hidden;
        std::optional<std::string> removal;
        std::vector<Row> expected;
    } cases[] = {
        {"plain",
         6,
         {"system:display"},
         std::nullopt,
         {row("system:sound", false, true, true, false), row("system:focus", false, true, true, false),
          row("system:display", false, false, true, false)}},
        {"an unresolved removal holds the shown items and lists its unit unseen",
         6,
         {"system:display"},
         "system:now-playing",
         {row("system:sound", false, true, false, true), row("system:focus", false, true, false, true),
          row("system:display", false, false, true, false),
          row("system:now-playing", false, true, false, true, false)}},
        {"an older minor locks every item, hidden or not",
         5,
         {"system:display"},
         std::nullopt,
         {row("system:sound", true, true, false, false), row("system:focus", true, true, false, false),
          row("system:display", true, true, false, false)}},
    };
    for (const auto& c : cases) {
        // The arguments after the removal (the left-out set, the name map and the query) stay
        // empty in every case.
        EXPECT_EQ(SystemItemRows::rows(reading, {"system:wifi"}, macOS(15, c.minor), c.hidden, c.removal, {},
                                       {}, ""),
                  c.expected)
            << c.what;
    }
    // With major 16 and an empty ledger, the same non-empty reading yields no rows.
    EXPECT_TRUE(SystemItemRows::rows(reading, {}, macOS(16, 6), {}, std::nullopt, {}, {}, "").empty());
}

TEST(SystemItemRowsBuildTest, FromMacOS27RowsComeFromTheLedgerWithTheirCaptions) {
    const std::vector<std::string> ledger{"system:bluetooth", "system:spotlight", "system:focus",
                                          "system:now-playing", "system:sound"};
    // The display record in the reading does not appear in the result; the rows come from the
    // ledger. Sound is hidden and changeable with idBackedOff. Focus, in the left-out set, is
    // unshown, unchangeable and left out with macOSHides. Now-playing is hidden, unchangeable and
    // carriedOver.
    const std::vector<Row> rows =
        SystemItemRows::rows({record("com.apple.menuextra.display")}, ledger, macOS(27, 2),
                             {"system:sound", "system:now-playing"}, std::nullopt, {"system:focus"}, {}, "");
    EXPECT_EQ(rows, (std::vector<Row>{
                        row("system:sound", false, false, true, false, true, Caption::idBackedOff),
                        row("system:focus", false, false, false, false, true, Caption::macOSHides, true),
                        row("system:now-playing", false, false, false, false, true, Caption::carriedOver),
                        row("system:spotlight", false, true, true, false, true, Caption::spotlight),
                        row("system:bluetooth", false, true, true, false, true, Caption::idBackedOn),
                    }));
    // Bluetooth was measured from minor 2 on.
    EXPECT_EQ(
        SystemItemRows::rows({}, {"system:bluetooth"}, macOS(27, 1), {}, std::nullopt, {}, {}, ""),
        (std::vector<Row>{row("system:bluetooth", false, false, false, false, true, Caption::notVerified)}));
    // An id that is hidden but absent from the ledger produces no row.
    EXPECT_TRUE(
        SystemItemRows::rows({}, {}, macOS(27, 2), {"system:sound"}, std::nullopt, {}, {}, "").empty());
}

// The map takes its spellings from name(), so Wi-Fi carries the non-breaking hyphen. found()
// returns the names of ledger rows that match the query.
TEST(SystemItemRowsBuildTest, TheSearchFoldsCaseHyphensAndTheDotlessI) {
    std::map<std::string, std::string> names;
    for (const char* id : {"system:wifi", "system:siri", "system:sound"}) {
        names[id] = *SystemItemRows::name(id);
    }
    const std::vector<std::string> ledger{"system:wifi", "system:sound"};
    const auto found = [&](std::string_view query) {
        std::vector<std::string> ids;
        for (const Row& r :
             SystemItemRows::rows({}, ledger, macOS(27, 2), {}, std::nullopt, {}, names, query)) {
            ids.push_back(r.name);
        }
        return ids;
    };
    // Upper case folds, and an ASCII hyphen matches the non-breaking one. A space does not stand
    // in for a hyphen, a query of only spaces keeps both rows, and surrounding spaces do not block
    // a match.
    EXPECT_EQ(found("WIFI"), std::vector<std::string>{"Wi\u2011Fi"});
    EXPECT_EQ(found("wi-fi"), std::vector<std::string>{"Wi\u2011Fi"});
    EXPECT_TRUE(found("wi fi").empty());
    EXPECT_EQ(found("   ").size(), 2u);
    EXPECT_EQ(found(" sound "), std::vector<std::string>{"Sound"});
    // Siri is locked below macOS 27 and shown there; "sıri" finds it.
    const std::vector<Row> siri =
        SystemItemRows::rows({{"x/siri", "com.apple.systemuiserver", std::nullopt}}, {}, macOS(26, 6), {},
                             std::nullopt, {}, names, "s\u0131ri");
    // The record has no identifier, yet it yields exactly one row named Siri, reached with a query
    // spelled with the dotless ı.
    ASSERT_EQ(siri.size(), 1u);
    EXPECT_EQ(siri.front().name, "Siri");
}

TEST(SystemItemRowsBuildTest, CaptionsReadTheirTexts) {
    EXPECT_EQ(SystemItemRows::text(Caption::macOSHides), "macOS hides this while Ombrix hides icons.");
    EXPECT_EQ(SystemItemRows::text(Caption::idBackedOn),
              "Can be hidden only while Ombrix also hides an app.");
}

}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {

// Wi-Fi is a cell (false) only when it is in the omitted set. Focus and now-playing are cells
// (true) only when showsHidden is set. Exclusion drops the macOS-hidden focus, while the excluded
// but omitted battery stays a cell; cells keep ledger order.
TEST(SystemItemRowsPanelCellsTest, OnMacOS27TheGatesDecideWhichLedgerItemsAreCells) {
    using Cell = SystemItemRows::PanelCell27;
    // On 27.1: Wi-Fi and battery may be hidden, sound is not verified yet, focus is hidden by macOS, Siri is
    // not offered, and the clock is no unit.
    const std::vector<std::string> ledger{"system:focus",      "system:wifi",  "system:sound",
                                          "system:siri",       "system:clock", "system:battery",
                                          "system:now-playing"};
    const std::set<std::string> none;
    const struct {
        const char* name;
        std::set<std::string> omitted;
        bool showsHidden;
        std::set<std::string> excluded;
        std::vector<Cell> cells;
    } cases[] = {
        {"nothing omitted, hidden items not shown", none, false, none, {}},
        {"a hideable item only when the held target omits it",
         {"system:wifi", "system:sound", "system:clock"},
         false,
         none,
         {{"system:wifi", false}}},
        {"items macOS hides while shown, in ledger order",
         none,
         true,
         none,
         {{"system:focus", true}, {"system:now-playing", true}}},
        {"an excluded item macOS hides is no cell",
         {"system:battery"},
         true,
         {"system:focus", "system:battery"},
         {{"system:battery", false}, {"system:now-playing", true}}},
    };
    for (const auto& c : cases) {
        // Every case runs on 27.1 with the same ledger, so only the omitted set, showsHidden and
        // the excluded set change the result.
        EXPECT_EQ(SystemItemRows::panelCells27(ledger, macOS(27, 1), c.omitted, c.showsHidden, c.excluded),
                  c.cells)
            << c.name;
    }
}

}  // namespace
}  // namespace ombrix
