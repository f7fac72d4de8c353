// What each app row places for the name and icon editor: the pencil with its open look, its focus and
// its ring, the row's menu, and the caption with the panel's name.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "personalise/app_editor_popover.h"
#include "settings/menubar-items/app_editor_pencil.h"
#include "settings/menubar-items/app_editor_row_menu.h"
#include "settings/menubar-items/panel_name_caption.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/platform_environment.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace app_editor_row_parts_test {

constexpr const char* kPartsOwner = "com.example.weather";

class AppEditorRowPartsTest : public testing::RuntimeTest {
protected:
    // Builds a 200 × 60 harness with two pencils side by side. The first belongs to kPartsOwner
    // and counts its toggles into `toggles`; the second belongs to another owner and has no
    // toggle. Both share `popover`, so any state set on it reaches both pencils. A single update()
    // builds the tree before a test reads it.
    std::unique_ptr<ui::ViewHarness> show(bool reduceMotion = false) {
        ui::ViewHarness::Options options;
        options.size = Size{200, 60};
        options.environment.accessibilityReduceMotion = reduceMotion;
        auto harness = std::make_unique<ui::ViewHarness>(
            ui::hstack(
                {AppEditorPencil{.popover = popover,
                                 .ownerID = kPartsOwner,
                                 .realName = "WeatherDrop",
                                 .toggle = [this] { ++toggles; }},
                 AppEditorPencil{.popover = popover, .ownerID = "com.example.other", .realName = "Other"}}),
            options);
        harness->update();
        return harness;
    }
    // Returns the index-th pencil in tree order. EXPECT_GT records a readable failure first, so a
    // missing index does not show up only as the exception from at().
    const AppEditorPencil& pencil(ui::ViewHarness& harness, size_t index = 0) {
        const std::vector<ui::ViewNode> pencils = harness.findAll<AppEditorPencil>();
        EXPECT_GT(pencils.size(), index);
        return *pencils.at(index).value<AppEditorPencil>();
    }
    // Walks the tree depth first, adding a node's own animation records before those of its
    // children. The tests only compare the count and the contents of the result.
    static void collectAnimations(const ui::ViewNode& node, std::vector<ui::AnimationRecord>& out) {
        for (const ui::AnimationRecord& record : node.animations()) {
            out.push_back(record);
        }
        for (const ui::ViewNode& child : node.children()) {
            collectAnimations(child, out);
        }
    }

    // A single popover that the fixture holds and every pencil built by show() shares, so a test
    // can drive the pencils through popover->state().
    std::shared_ptr<AppEditorPopover> popover = std::make_shared<AppEditorPopover>();
    int toggles = 0;
};

// The open editor outranks hover: open gives 0.16 whether or not the pencil is hovered, hover
// alone gives 0.1, and neither gives 0.
TEST(AppEditorPencilLookTest, TheSquareShowsTheOpenEditorAboveTheHover) {
    const struct {
        bool open;
        bool hovered;
        double opacity;
    } cases[] = {{true, false, 0.16}, {true, true, 0.16}, {false, true, 0.1}, {false, false, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AppEditorPencil::squareOpacity(c.open, c.hovered), c.opacity)
            << c.open << " " << c.hovered;
    }
}

TEST_F(AppEditorRowPartsTest, ThePencilOfTheOpenEditorIsPrimaryAndOthersStaySecondary) {
    // The open owner is set before show(), so the first build already sees it. The first Symbol
    // node then comes from kPartsOwner's pencil and the second from the other pencil.
    popover->state().setOpenOwnerID(std::string(kPartsOwner));
    const auto harness = show();
    const std::vector<ui::ViewNode> symbols = harness->root().findAllKind("Symbol");
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].environment()->foregroundStyle, ui::ShapeStyle::primary());
    EXPECT_EQ(symbols[1].environment()->foregroundStyle, ui::ShapeStyle::secondary());
    EXPECT_TRUE(harness->find("WeatherDrop, name and icon"));
    // The click finds the pencil by its accessibility label and runs the toggle closure from
    // show(), which raises `toggles` from 0 to 1.
    EXPECT_TRUE(harness->click("WeatherDrop, name and icon"));
    EXPECT_EQ(toggles, 1);
}

TEST_F(AppEditorRowPartsTest, AFocusReturnOrARingForThisAppMovesTheFocusAndOthersLeaveItAlone) {
    const struct {
        const char* name;
        std::string owner;
        bool ring;
        bool focused;
        double ringOpacity;
    } cases[] = {
        {"a focus return for the app", kPartsOwner, false, true, 0},
        {"a focus return for another", "com.example.third", false, false, 0},
        {"a ring for the app", kPartsOwner, true, true, 1},
    };
    // Each case gets a fresh harness with Reduce Motion on. A focus return goes through
    // PencilRequest::next from the current request. A ring asks the state directly. Only
    // kPartsOwner's pencil may take focus, and the second pencil never does.
    for (const auto& c : cases) {
        const auto harness = show(true);
        if (c.ring) {
            popover->state().ringPencil(c.owner);
        } else {
            popover->state().setFocusReturn(PencilRequest::next(popover->state().focusReturn(), c.owner));
        }
        runUntilIdle();
        harness->update();
        const AppEditorPencil& shown = pencil(*harness);
        EXPECT_EQ(shown.isFocused.get(), c.focused) << c.name;
        EXPECT_EQ(shown.hasAccessibilityFocus.get(), c.focused) << c.name;
        EXPECT_DOUBLE_EQ(shown.ringOpacity.get(), c.ringOpacity) << c.name;
        EXPECT_FALSE(pencil(*harness, 1).isFocused.get()) << c.name;
        // Two seconds lets the ring from this case run out, since a ring lasts one second under
        // Reduce Motion, before the next case builds its harness.
        advance(seconds(2));
    }
}

// Timeline: the first ring starts at 0 and the second at 500 ms. The steps land 600 ms and 990 ms
// after the second ring, where opacity is still 1, then 1000 ms after it, where opacity is 0. The
// first ring alone would have ended at 1000 ms overall, which is 500 ms after the second ring.
TEST_F(AppEditorRowPartsTest, WithReduceMotionEveryRingShowsAFullSecondThenGoesAtOnce) {
    const auto harness = show(true);
    popover->state().ringPencil(kPartsOwner);
    runUntilIdle();
    advance(milliseconds(500));
    // A second ring half-way: its own full second from here.
    popover->state().ringPencil(kPartsOwner);
    runUntilIdle();
    const struct {
        Duration after;
        double opacity;
    } steps[] = {{milliseconds(600), 1}, {milliseconds(390), 1}, {milliseconds(10), 0}};
    for (const auto& step : steps) {
        advance(step.after);
        harness->update();
        EXPECT_DOUBLE_EQ(pencil(*harness).ringOpacity.get(), step.opacity);
    }
    std::vector<ui::AnimationRecord> records;
    collectAnimations(harness->root(), records);
    // With Reduce Motion the ring switches off without any animation record anywhere in the tree.
    EXPECT_TRUE(records.empty());
}

TEST_F(AppEditorRowPartsTest, WithoutReduceMotionTheRingFadesOutOverSixTenths) {
    const auto harness = show(false);
    popover->state().ringPencil(kPartsOwner);
    runUntilIdle();
    EXPECT_DOUBLE_EQ(pencil(*harness).ringOpacity.get(), 1);
    // After kRingFadeDelay the stored opacity is already 0. The fade itself is the single
    // easeOut(0.6) opacity record from 1 to 0 that is checked below.
    advance(AppEditorPencil::kRingFadeDelay);
    EXPECT_DOUBLE_EQ(pencil(*harness).ringOpacity.get(), 0);
    std::vector<ui::AnimationRecord> records;
    collectAnimations(harness->root(), records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].property, "opacity");
    EXPECT_EQ(records[0].animation, ui::Animation::easeOut(0.6));
    EXPECT_EQ(records[0].from, ui::AnimationRecord::Value(1.0));
    EXPECT_EQ(records[0].to, ui::AnimationRecord::Value(0.0));
}

TEST_F(AppEditorRowPartsTest, TheRowMenuOpensTheEditorOnTheNameOrTheIconAndOnlyWhenShown) {
    std::vector<SettingsHandoff::Focus> opened;
    const std::shared_ptr<Menu> menu =
        AppEditorRowMenu::menu([&](SettingsHandoff::Focus focus) { opened.push_back(focus); });
    // The menu is built on its own, without a view. It has two items in fixed order, and their
    // actions pass the name focus and then the icon focus to the callback.
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0]->title, "Rename…");
    EXPECT_EQ(menu->items[1]->title, "Change Icon…");
    menu->items[0]->action();
    menu->items[1]->action();
    EXPECT_EQ(opened, (std::vector{SettingsHandoff::Focus::name, SettingsHandoff::Focus::icon}));

    // The same modifier places a ContextMenu node around its content only when isShown is true.
    for (const bool shown : {false, true}) {
        const auto harness = std::make_unique<ui::ViewHarness>(AppEditorRowMenu{
            .isShown = shown,
            .open = [](SettingsHandoff::Focus) {}}.apply(ui::text("WeatherDrop").frame(100, 20)));
        harness->update();
        EXPECT_EQ(harness->root().findKind("ContextMenu").has_value(), shown) << shown;
    }
}

// split looks for the name from the end of the caption, so in "In the panel: panel" the trailing
// word is the one that matches. A caption without the name, or an empty name, gives nullopt.
TEST(PanelNameCaptionTest, TheNameIsFoundFromTheEndAndASentenceWithoutItIsPlain) {
    const struct {
        std::string caption;
        std::string name;
        std::optional<PanelNameCaption::Parts> parts;
    } cases[] = {
        {"In the panel: Forecast", "Forecast", PanelNameCaption::Parts{"In the panel: ", ""}},
        // The inserted name wins over an equal word earlier in the sentence.
        {"In the panel: panel", "panel", PanelNameCaption::Parts{"In the panel: ", ""}},
        {"Panelde: Hava", "Hava", PanelNameCaption::Parts{"Panelde: ", ""}},
        {"Im Panel angezeigt", "Forecast", std::nullopt},
        {"In the panel: ", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelNameCaption::split(c.caption, c.name), c.parts) << c.caption;
    }
    EXPECT_EQ(PanelNameCaption::text("Forecast"), "In the panel: Forecast");
    EXPECT_EQ(PanelNameCaption::accessibilityLabel("Forecast", std::nullopt), "In the panel: Forecast");
    // When a caption picture is present, its description follows the caption text after a comma.
    // Without a picture the label is the caption text alone.
    EXPECT_EQ(PanelNameCaption::accessibilityLabel("Forecast", CaptionPicture{{}, true, "symbol: Cloud"}),
              "In the panel: Forecast, symbol: Cloud");
}

}  // namespace app_editor_row_parts_test
}  // namespace
}  // namespace ombrix
