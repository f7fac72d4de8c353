/*
 * Checks ItemContextMenuPlan by rendering its entry tree as one text line per entry and comparing
 * that against expected lines. planPersonHiddenApp and planSystemItem build the two baseline
 * inputs, and the cases change only a few fields of them. joinedPlan glues shared fragments
 * together, so each case spells out only where its menu differs. The first test walks a table of
 * cell kinds. The other two check the Sort By check marks and where the Force Quit alternate sits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/item_context_menu_plan.h"

namespace ombrix {
namespace {
namespace item_context_menu_plan_test {

using PlanEntry = ItemContextMenuPlan::Entry;
using PlanInput = ItemContextMenuPlan::Input;

// One line per entry: "# header", "-", "> submenu" (its entries indented), and an item's title with its
// marks: "(off)" disabled, "[x]" / "[ ]" check state, "{…}" subtitle, "(alt)" Option alternate.
void renderPlan(const std::vector<PlanEntry>& entries, const std::string& indent,
                std::vector<std::string>& lines) {
    // Entries are rendered in plan order. A submenu's children are rendered right after its title
    // line, two spaces deeper, which is why the Sort By choices in kPlanSortBy begin with two
    // spaces.
    for (const PlanEntry& entry : entries) {
        switch (entry.kind) {
            case PlanEntry::Kind::header:
                lines.push_back(indent + "# " + entry.title);
                break;
            case PlanEntry::Kind::separator:
                lines.push_back(indent + "-");
                break;
            case PlanEntry::Kind::submenu:
                lines.push_back(indent + "> " + entry.title);
                renderPlan(entry.entries, indent + "  ", lines);
                break;
            case PlanEntry::Kind::item: {
                // Marks are appended in a fixed order (off, check, subtitle, alt), so expected
                // strings must keep that order, e.g. "Always Show in Menu Bar (off) {Hidden by
                // macOS: it runs outside Applications}".
                const ItemContextMenuPlan::Item& item = *entry.item;
                std::string line = indent + item.title;
                if (!item.isEnabled) {
                    line += " (off)";
                }
                // isOn is optional. When it is absent, no check mark is written at all; a present
                // false gives "[ ]".
                if (item.isOn) {
                    line += *item.isOn ? " [x]" : " [ ]";
                }
                if (item.subtitle) {
                    line += " {" + *item.subtitle + "}";
                }
                if (item.isAlternate) {
                    line += " (alt)";
                }
                lines.push_back(line);
                break;
            }
        }
    }
}

// Rendering starts at the top level with no indent.
std::vector<std::string> renderedPlan(const PlanInput& input) {
    std::vector<std::string> lines;
    renderPlan(ItemContextMenuPlan::entries(input), "", lines);
    return lines;
}

// Custom sort makes Sort By check "Custom". Only canMoveToStart is set, which matches the expected
// "Move to Start" enabled beside "Move to End (off)". With Settings, rename and a bundle, this app
// gets the fullest menu in the table.
PlanInput planPersonHiddenApp() {
    PlanInput input;
    input.shownName = "Weather";
    input.appName = "Weather Drop";
    input.processName = "WeatherAgent";
    input.canMoveToStart = true;
    input.sort = PanelSort::custom;
    input.canRename = true;
    input.canOpenSettings = true;
    input.hasBundle = true;
    return input;
}

// Sort is left at its default, and every system-item case expects Alphabetical checked. A
// settingsTitle adds the item's own settings entry ahead of "Ombrix Settings…".
PlanInput planSystemItem(PanelHiddenBy hiddenBy, std::optional<std::string> settingsTitle,
                         bool canOpenSettings) {
    PlanInput input;
    input.shownName = "Sound";
    input.appName = "Sound";
    input.processName = "ControlCenter";
    input.hiddenBy = hiddenBy;
    input.isSystemItem = true;
    input.canRename = true;
    input.canOpenSettings = canOpenSettings;
    input.itemSettingsTitle = std::move(settingsTitle);
    return input;
}

// Matches the Custom sort that planPersonHiddenApp sets.
const std::vector<std::string> kPlanSortBy{"> Sort By", "  Alphabetical [ ]", "  Menu Bar Order [ ]",
                                           "  Custom [x]"};

// Concatenates the parts in the order given.
std::vector<std::string> joinedPlan(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(ItemContextMenuPlanTest, EachKindOfCellGetsItsMenu) {
    // Undrawn without a bundle: Open Menu gains a subtitle, the open and reveal items turn off,
    // notifications show unchecked, and without rename or Settings the Rename and Settings groups
    // drop out.
    PlanInput undrawnNoBundle = planPersonHiddenApp();
    undrawnNoBundle.isUndrawn = true;
    undrawnNoBundle.hasBundle = false;
    undrawnNoBundle.showsNotifications = false;
    undrawnNoBundle.canOpenSettings = false;
    undrawnNoBundle.canRename = false;
    // Hidden by the person outside Applications: Always Show stays enabled but gains a subtitle.
    // With no rename or Settings, the menu ends at the quit group.
    PlanInput outside = planPersonHiddenApp();
    outside.hiddenBy = PanelHiddenBy::personOutsideApplications;
    outside.canRename = false;
    outside.canOpenSettings = false;
    // Copies outside and changes only hiddenBy, so its expected menu differs only in the disabled
    // Always Show line with a macOS subtitle.
    PlanInput macOSOutside = outside;
    macOSOutside.hiddenBy = PanelHiddenBy::macOSOutsideApplications;
    // Fragments shared by the Weather cases.
    const std::vector<std::string> openItems{"# Weather", "Open Menu", "Open Secondary Menu", "-"};
    const std::vector<std::string> moves{"Move to Start", "Move to End (off)"};
    const std::vector<std::string> quitGroup{"-", "Open Weather Drop", "Show in Finder", "Quit WeatherAgent",
                                             "Force Quit WeatherAgent (alt)"};

    // Each case carries its description, which is streamed with any failure.
    const struct {
        const char* what;
        PlanInput input;
        std::vector<std::string> expected;
    } cases[] = {
        {"a person-hidden app in a panel that can send the person to Settings", planPersonHiddenApp(),
         joinedPlan({openItems,
                     {"Always Show in Menu Bar", "Show Notifications [x]", "-"},
                     moves,
                     kPlanSortBy,
                     {"-", "Rename\u2026", "Change Icon\u2026"},
                     quitGroup,
                     {"-", "Ombrix Settings\u2026"}})},
        {"an undrawn app without a bundle, notifications off", undrawnNoBundle,
         joinedPlan({{"# Weather", "Open Menu {Shows every hidden icon to try its menu}",
                      "Open Secondary Menu", "-", "Always Show in Menu Bar", "Show Notifications [ ]", "-"},
                     moves,
                     kPlanSortBy,
                     {"-", "Open Weather Drop (off)", "Show in Finder (off)", "Quit WeatherAgent",
                      "Force Quit WeatherAgent (alt)"}})},
        {"an app the person hid outside Applications", outside,
         joinedPlan({openItems,
                     {"Always Show in Menu Bar {Stays hidden while Ombrix hides icons}",
                      "Show Notifications [x]", "-"},
                     moves,
                     kPlanSortBy,
                     quitGroup})},
        {"an app macOS hides outside Applications", macOSOutside,
         joinedPlan({openItems,
                     {"Always Show in Menu Bar (off) {Hidden by macOS: it runs outside Applications}",
                      "Show Notifications [x]", "-"},
                     moves,
                     kPlanSortBy,
                     quitGroup})},
        {"a system item macOS hides, with a pane and Settings",
         planSystemItem(PanelHiddenBy::macOSSystemItem, "Sound Settings\u2026", true),
         joinedPlan({{"# Sound", "Open Menu", "Open Secondary Menu", "-",
                      "Always Show in Menu Bar (off) {macOS hides it while Ombrix hides icons}",
                      "Don\u2019t Show in Panel", "-", "Move to Start (off)", "Move to End (off)"},
                     {"> Sort By", "  Alphabetical [x]", "  Menu Bar Order [ ]", "  Custom [ ]"},
                     {"-", "Sound Settings\u2026", "Ombrix Settings\u2026"}})},
        {"a system item the person hid, without a pane or Settings, ends at Sort By",
         planSystemItem(PanelHiddenBy::person, std::nullopt, false),
         joinedPlan({{"# Sound", "Open Menu", "Open Secondary Menu", "-", "Always Show in Menu Bar", "-",
                      "Move to Start (off)", "Move to End (off)"},
                     {"> Sort By", "  Alphabetical [x]", "  Menu Bar Order [ ]", "  Custom [ ]"}})},
        {"a system item with Settings but no pane", planSystemItem(PanelHiddenBy::person, std::nullopt, true),
         joinedPlan({{"# Sound", "Open Menu", "Open Secondary Menu", "-", "Always Show in Menu Bar", "-",
                      "Move to Start (off)", "Move to End (off)"},
                     {"> Sort By", "  Alphabetical [x]", "  Menu Bar Order [ ]", "  Custom [ ]"},
                     {"-", "Ombrix Settings\u2026"}})},
    };
    // EXPECT rather than ASSERT, so every case is reported even after one fails.
    for (const auto& c : cases) {
        EXPECT_EQ(renderedPlan(c.input), c.expected) << c.what;
    }
}

TEST(ItemContextMenuPlanTest, SortByChecksExactlyTheSortInForce) {
    for (PanelSort sort : {PanelSort::alphabetical, PanelSort::menuBar, PanelSort::custom}) {
        PlanInput input = planPersonHiddenApp();
        input.sort = sort;
        // The order group is Move to Start, Move to End and the Sort By submenu, so the submenu is
        // order[2].
        const std::vector<PlanEntry> order = ItemContextMenuPlan::orderEntries(input);
        ASSERT_EQ(order.size(), 3u);
        int checked = 0;
        for (const PlanEntry& choice : order[2].entries) {
            ASSERT_TRUE(choice.item);
            // Each choice's action must equal sortBy of its own sort, so the submenu holds nothing
            // but sort choices.
            EXPECT_EQ(choice.item->action, ItemContextMenuPlan::Action::sortBy(choice.item->action.sort));
            // Comparing the optional with true counts an absent isOn as unchecked.
            if (choice.item->isOn == true) {
                ++checked;
                EXPECT_EQ(choice.item->action.sort, sort);
            }
        }
        EXPECT_EQ(checked, 1);
    }
}

TEST(ItemContextMenuPlanTest, TheForceQuitOnlyFollowsTheQuitAsItsAlternate) {
    const std::vector<PlanEntry> plan = ItemContextMenuPlan::entries(planPersonHiddenApp());
    // Only top-level entries are scanned, and submenu children are not visited.
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].item && plan[i].item->action.kind == ItemContextMenuPlan::Action::Kind::forceQuit) {
            EXPECT_TRUE(plan[i].item->isAlternate);
            // Checked before reading i - 1, so a Force Quit placed first fails cleanly instead of
            // indexing before the start.
            ASSERT_GT(i, 0u);
            ASSERT_TRUE(plan[i - 1].item);
            EXPECT_EQ(plan[i - 1].item->action.kind, ItemContextMenuPlan::Action::Kind::quit);
        } else if (plan[i].item) {
            // Every item other than Force Quit must not be an alternate.
            EXPECT_FALSE(plan[i].item->isAlternate) << plan[i].item->title;
        }
    }
}

}  // namespace item_context_menu_plan_test
}  // namespace
}  // namespace ombrix
