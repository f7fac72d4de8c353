/*
 * Checks the tooltip and label text that PanelCellText builds from an Input, which holds an app
 * name, an item label, an optional custom name, who hid the item and an optional undrawn note, for
 * both apps and system items. Each case runs the same Input through both functions. One test runs
 * in Turkish to show that the lines about hiding come from the string catalog's current language.
 * One test checks that Input equality and hashing agree. The fixture resets the language
 * afterwards so a test that switches it cannot affect the tests after it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "panel/panel_cell_text.h"
#include "runtime/string_catalog.h"

namespace ombrix {
namespace {
namespace panel_cell_text_test {

using PanelCellText::Input;

class PanelCellTextTest : public ::testing::Test {
protected:
    // The catalog's current language is global, so a test that leaves it on "tr" would change the
    // expected text of every later test.
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

// Builds an app Input with "Process" and false in the third and fourth fields, where systemItem
// passes "ControlCenter" and true. The braces follow Input's field order, so the custom name goes
// last even though it is the third parameter here.
Input app(std::string name, std::string itemLabel, std::optional<std::string> customName = std::nullopt,
          PanelHiddenBy hiddenBy = PanelHiddenBy::person,
          std::optional<std::string> undrawnNote = std::nullopt) {
    return Input{std::move(name), std::move(itemLabel), "Process", false, std::move(undrawnNote),
                 hiddenBy,        std::move(customName)};
}

// Uses the name as the item label too and never sets a custom name, so these rows test only the
// hiding line and the note.
Input systemItem(std::string name, PanelHiddenBy hiddenBy,
                 std::optional<std::string> undrawnNote = std::nullopt) {
    return Input{name, name, "ControlCenter", true, std::move(undrawnNote), hiddenBy, std::nullopt};
}

// The English line added after a newline to the tooltip of an app outside the Applications folder,
// with one version for each party that hid it.
constexpr const char* kOutsideByPerson =
    "It runs outside the Applications folder, so it stays hidden while Ombrix hides icons.";
constexpr const char* kOutsideByMacOS =
    "macOS hides it while Ombrix hides icons, because it runs outside the Applications folder.";

TEST_F(PanelCellTextTest, TooltipAndLabel) {
    struct Case {
        const char* what;
        Input input;
        std::string tooltip;
        std::string label;
    };
    // Traced rules: "Foo" with the label "Sync" gives the label "Sync, Foo", so the item label
    // leads and the app name follows only when the two differ. A custom name replaces the app name
    // in the label and takes a line of its own above the tooltip. An undrawn note replaces the
    // outside-Applications line. System items ignore notes unless macOS hid them, and always
    // ignore labels and custom names.
    const Case cases[] = {
        {"the icon says the app's name", app("Foo", "Foo"), "Foo", "Foo"},
        {"the icon says something else", app("Foo", "Sync"), "Sync", "Sync, Foo"},
        {"a person's name, the icon says something else", app("Foo", "Sync", "Bar"), "Bar\nSync, Foo",
         "Sync, Bar"},
        {"a person's name, the icon says the app's name", app("Foo", "Foo", "Bar"), "Bar\nFoo", "Bar"},
        {"hidden by the person outside Applications",
         app("Foo", "Foo", std::nullopt, PanelHiddenBy::personOutsideApplications),
         std::string("Foo\n") + kOutsideByPerson, "Foo"},
        {"hidden by macOS outside Applications",
         app("Foo", "Sync", "Bar", PanelHiddenBy::macOSOutsideApplications),
         std::string("Bar\nSync, Foo\n") + kOutsideByMacOS, "Sync, Bar"},
        {"the undrawn note takes the outside line's place",
         app("Foo", "Foo", std::nullopt, PanelHiddenBy::macOSOutsideApplications, "Not drawn."),
         "Foo\nNot drawn.", "Foo"},
        {"an undrawn note of an app the person hid",
         app("Foo", "Foo", std::nullopt, PanelHiddenBy::person, "Gone."), "Foo\nGone.", "Foo"},
        {"a system item macOS hides", systemItem("Wi-Fi", PanelHiddenBy::macOSSystemItem),
         "Wi-Fi\nmacOS hides it while Ombrix hides icons.", "Wi-Fi"},
        {"a system item never shows an undrawn note",
         systemItem("Wi-Fi", PanelHiddenBy::macOSSystemItem, "Not drawn."),
         "Wi-Fi\nmacOS hides it while Ombrix hides icons.", "Wi-Fi"},
        {"a system item the person hid", systemItem("Sound", PanelHiddenBy::person, "Not drawn."), "Sound",
         "Sound"},
        {"a system item ignores labels and names",
         Input{"Sound", "Volume", "ControlCenter", true, std::nullopt, PanelHiddenBy::person, "Loud"},
         "Sound", "Sound"},
        {"names compare exactly", app("Foo", "foo"), "foo", "foo, Foo"},
    };
    // Each row checks both functions, and `what` names the row that failed.
    for (const Case& c : cases) {
        EXPECT_EQ(PanelCellText::tooltip(c.input), c.tooltip) << c.what;
        EXPECT_EQ(PanelCellText::label(c.input), c.label) << c.what;
    }
}

TEST_F(PanelCellTextTest, TextsFollowTheCurrentLanguage) {
    // Every tooltip below must come out in Turkish, including the line for system items, while the
    // names in the Input pass through unchanged.
    StringCatalog::setCurrentLanguage("tr");
    struct Case {
        Input input;
        std::string tooltip;
    };
    const Case cases[] = {
        {app("Foo", "Sync", "Bar", PanelHiddenBy::personOutsideApplications),
         "Bar\nSync, Foo\nUygulamalar klasörünün dışında çalıştığı için Ombrix simgeleri gizlerken gizli "
         "kalır."},
        {app("Foo", "Foo", std::nullopt, PanelHiddenBy::macOSOutsideApplications),
         "Foo\nUygulamalar klasörünün dışında çalıştığı için Ombrix simgeleri gizlerken macOS bunu gizler."},
        {systemItem("Ses", PanelHiddenBy::macOSSystemItem),
         "Ses\nOmbrix simgeleri gizlerken macOS bunu gizler."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelCellText::tooltip(c.input), c.tooltip);
    }
    // The label has no catalog text, so it is the same as in English.
    EXPECT_EQ(PanelCellText::label(app("Foo", "Sync", "Bar")), "Sync, Bar");
}

// A copy must compare equal and hash alike. Changing only processName must break equality, which
// shows that processName takes part in the comparison.
TEST_F(PanelCellTextTest, InputsEqualAndHashAlike) {
    const Input a = app("Foo", "Sync", "Bar", PanelHiddenBy::person, "Note");
    Input b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Input>{}(a), std::hash<Input>{}(b));
    b.processName = "Other";
    EXPECT_NE(a, b);
}

}  // namespace panel_cell_text_test
}  // namespace
}  // namespace ombrix
