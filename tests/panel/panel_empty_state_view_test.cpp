// The empty panel's message: its texts by state, the one row of actions by what the panel offers, the
// default button that answers Return, "Fix…" through the model found in the environment, and how long
// texts shrink and wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "panel/panel_empty_state_view.h"
#include "panel_model_fixture.h"
#include "ui/key_press.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_empty_state_view_test {

using EmptyKind = PanelViewModel::EmptyState::Kind;
using Destination = PanelViewModel::SettingsDestination;

// Every field besides kind keeps its default, so a case adds only the names, removed item or
// reason it needs.
PanelViewModel::EmptyState emptyStateOf(EmptyKind kind) {
    PanelViewModel::EmptyState state;
    state.kind = kind;
    return state;
}

// The reason is the fixed detail text; fix, when present, is the Settings destination behind
// "Fix…".
PanelViewModel::EmptyState pausedState(std::optional<Destination> fix) {
    PanelViewModel::EmptyState state = emptyStateOf(EmptyKind::paused);
    state.reason = "Accessibility permission is missing.";
    state.fix = std::move(fix);
    return state;
}

class PanelEmptyStateViewTest : public PanelModelTest {
public:
    // Every test here starts with a model on a 1000 by 800 display.
    void SetUp() override { makeModel({26, 4}, WorldBuilder().display(1000, 800)); }

    // The view as the root view builds it, the model in the environment unless `withModel` is off;
    // `ran` collects the closures that ran.
    std::unique_ptr<ui::ViewHarness> harnessFor(PanelViewModel::EmptyState state, bool canResume,
                                                bool chooses, bool adds, bool withModel = true,
                                                Size size = {220, 120}) {
        // onResume is always set and canResume alone decides whether the view offers it, while the
        // other two closures exist only when asked for.
        PanelEmptyStateView view{.state = std::move(state), .canResume = canResume, .onResume = [this] {
                                     ran.push_back("resume");
                                 }};
        if (chooses) {
            view.onChooseApps = [this] { ran.push_back("choose"); };
        }
        if (adds) {
            view.onAddApp = [this] { ran.push_back("add"); };
        }
        ui::EnvironmentValues environment;
        // Without the model in the environment the view has nothing to send "Fix…" through, which
        // the Fix test checks.
        if (withModel) {
            environment.set(panelViewModelKey, PanelModelReference(model));
        }
        auto harness = std::make_unique<ui::ViewHarness>(
            ui::View(view), ui::ViewHarness::Options{.size = size, .environment = environment});
        // Laid out once before returning, so finds, clicks and keys work at once.
        harness->update();
        return harness;
    }

    // Names of the closures in the order they ran; the actions test clears it for each case.
    std::vector<std::string> ran;
};

// Titles depend only on the kind; details come from the names, the removed item or the reason, and
// nullopt means no detail line, as for noneRunning with no names.
TEST_F(PanelEmptyStateViewTest, EachStateHasItsTitleAndDetail) {
    PanelViewModel::EmptyState running = emptyStateOf(EmptyKind::noneRunning);
    // Three names read "Mail, Maps, and Music": commas between them and "and" before the last.
    running.names = {"Mail", "Maps", "Music"};
    PanelViewModel::EmptyState removed = emptyStateOf(EmptyKind::systemItemsAway);
    removed.removed = "Wi-Fi";
    struct Case {
        PanelViewModel::EmptyState state;
        std::string title;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {running, "Hidden apps aren't running", "Mail, Maps, and Music"},
        {emptyStateOf(EmptyKind::noneRunning), "Hidden apps aren't running", std::nullopt},
        {removed, "No system items to show", "macOS removed Wi-Fi from the menu bar."},
        {emptyStateOf(EmptyKind::systemItemsAway), "No system items to show",
         "They appear here while they’re in the menu bar."},
        {pausedState(std::nullopt), "Hiding is paused", "Accessibility permission is missing."},
        {emptyStateOf(EmptyKind::nothingConfigured), "No hidden icons",
         "Choose which menu bar apps go here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(PanelEmptyStateView::title(c.state), c.title);
        EXPECT_EQ(PanelEmptyStateView::detail(c.state), c.detail);
        // No resume and no closures, so only the texts are on show.
        auto harness = harnessFor(c.state, false, false, false);
        EXPECT_TRUE(harness->findText(c.title));
        // The symbol is not read; the title and the detail are.
        EXPECT_FALSE(harness->accessibility().find("eye.slash"));
    }
}

// Each case sets what the model offers and which closures exist, reads the buttons left to right,
// then presses Return to see which closure runs.
TEST_F(PanelEmptyStateViewTest, TheActionsRowFollowsTheStateAndWhatThePanelOffers) {
    struct Case {
        const char* name;
        PanelViewModel::EmptyState state;
        bool canResume;
        bool chooses;
        bool adds;
        bool canChooseApps;
        std::vector<std::string> buttons;
        // What Return runs; empty: nothing.
        std::string onReturn;
    };
    const Case cases[] = {
        {"apps not running",
         emptyStateOf(EmptyKind::noneRunning),
         true,
         true,
         true,
         true,
         {"Add App…"},
         "add"},
        {"apps not running, no adding",
         emptyStateOf(EmptyKind::noneRunning),
         true,
         true,
         false,
         true,
         {},
         ""},
        {"system items away",
         emptyStateOf(EmptyKind::systemItemsAway),
         false,
         false,
         true,
         true,
         {"Add App…"},
         "add"},
        {"paused with a fix",
         pausedState(Destination::of(Destination::Kind::accessibility)),
         true,
         true,
         true,
         true,
         {"Fix…"},
         ""},
        {"paused with a fix but no Settings",
         pausedState(Destination::of(Destination::Kind::accessibility)),
         true,
         true,
         true,
         false,
         {"Resume"},
         "resume"},
        {"paused by the person", pausedState(std::nullopt), true, true, true, true, {"Resume"}, "resume"},
        {"paused in the preview", pausedState(std::nullopt), false, false, false, true, {}, ""},
        {"nothing configured",
         emptyStateOf(EmptyKind::nothingConfigured),
         true,
         true,
         true,
         true,
         {"Choose Apps…", "Add App…"},
         "add"},
        {"nothing configured, choosing only",
         emptyStateOf(EmptyKind::nothingConfigured),
         true,
         true,
         false,
         true,
         {"Choose Apps…"},
         "choose"},
        {"nothing configured, nothing offered",
         emptyStateOf(EmptyKind::nothingConfigured),
         true,
         false,
         false,
         true,
         {},
         ""},
    };
    // Every label the row can show; each case keeps those present and orders them by their left
    // edge.
    const std::vector<std::string> all = {"Add App…", "Fix…", "Resume", "Choose Apps…"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        // With canChooseApps off, the paused state with a fix shows "Resume" in place of "Fix…",
        // and Return resumes.
        model->setCanChooseApps(c.canChooseApps);
        auto harness = harnessFor(c.state, c.canResume, c.chooses, c.adds);
        std::vector<std::string> shown;
        for (const std::string& label : all) {
            if (harness->find(label)) {
                shown.push_back(label);
            }
        }
        // Ordering by minX gives the row as seen: with nothing configured, "Choose Apps…" sits
        // left of "Add App…" and Return runs add.
        std::sort(shown.begin(), shown.end(), [&](const std::string& a, const std::string& b) {
            return harness->find(a)->frame().minX() < harness->find(b)->frame().minX();
        });
        EXPECT_EQ(shown, c.buttons);
        // Return is sent with its "\r" text and the queue run, so a default button's closure lands
        // in ran.
        harness->key(ui::KeyCode::returnKey, "\r");
        runUntilIdle();
        // At most one closure runs; a case with no default, or with "Fix…" shown, leaves ran
        // empty.
        EXPECT_EQ(ran,
                  c.onReturn.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.onReturn});
    }
}

// "Fix…" asks the model first to close the panel and then to open Settings at the accessibility
// destination; asked records both in that order.
TEST_F(PanelEmptyStateViewTest, FixClosesThePanelThenOpensSettingsAtTheFix) {
    model->setCanChooseApps(true);
    std::vector<std::string> asked;
    Subscription closes = model->addCloseRequestObserver([&] { asked.push_back("close"); });
    Subscription settings = model->addOpenSettingsObserver([&](Destination destination) {
        asked.push_back(destination == Destination::of(Destination::Kind::accessibility) ? "accessibility"
                                                                                         : "other");
    });
    auto harness =
        harnessFor(pausedState(Destination::of(Destination::Kind::accessibility)), true, true, true);
    // The button's accessibility hint says where it leads.
    EXPECT_EQ(harness->accessibility().find("Fix…")->hint, "Opens Ombrix Settings.");
    ASSERT_TRUE(harness->click("Fix…"));
    runUntilIdle();
    EXPECT_EQ(asked, (std::vector<std::string>{"close", "accessibility"}));

    // A read-only preview does nothing, and without a model in the environment there is no "Fix…".
    asked.clear();
    // In read-only mode "Fix…" is still there to click, but neither observer hears anything.
    model->setReadOnly(true);
    ASSERT_TRUE(harness->click("Fix…"));
    runUntilIdle();
    EXPECT_TRUE(asked.empty());
    // Built with no model in the environment: "Fix…" is absent and "Resume" takes its place
    // although the state has a fix.
    auto modelless =
        harnessFor(pausedState(Destination::of(Destination::Kind::accessibility)), true, true, true, false);
    EXPECT_FALSE(modelless->find("Fix…"));
    EXPECT_TRUE(modelless->find("Resume"));
}

TEST_F(PanelEmptyStateViewTest, ALongTitleShrinksBeforeItIsCutAndALongDetailWrapsToThreeLines) {
    PanelViewModel::EmptyState state = pausedState(std::nullopt);
    state.reason.clear();
    // 60 copies of "paused " make a 420-character reason for a view only 160 wide.
    for (int word = 0; word < 60; ++word) {
        state.reason += "paused ";
    }
    auto harness = harnessFor(state, false, false, false, true, Size{160, 200});
    std::optional<ui::ViewNode> title = harness->findText("Hiding is paused");
    ASSERT_TRUE(title);
    // A missing scale reads as "0" and fails; the title may shrink, but no further than
    // kTitleScale, and it stays on one line.
    EXPECT_GE(std::stod(title->property("scale").value_or("0")), PanelEmptyStateView::kTitleScale);
    EXPECT_EQ(title->property("lines"), "1");
    std::optional<ui::ViewNode> detail = harness->findText(state.reason);
    ASSERT_TRUE(detail);
    // The detail stops at three lines and reports the rest as cut off.
    EXPECT_EQ(detail->property("lines"), "3");
    EXPECT_EQ(detail->property("truncated"), "true");
}

}  // namespace panel_empty_state_view_test
}  // namespace
}  // namespace ombrix
