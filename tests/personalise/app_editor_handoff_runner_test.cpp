// The hand-off from the panel's "Change Icon…" into Settings, on the virtual clock: the row brought
// into view and the editor opened once it stands still in the key window, the pencil rung when that
// does not happen in time, the caption when the app is gone, and nothing at all when the form goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_handoff_runner.h"
#include "support/log_capture.h"
#include "ui/scroll_position.h"

#include "editor_popover_fixture.h"

namespace ombrix {
namespace {
namespace app_editor_handoff_runner_test {

using testing::kWindowFrame;

// The only owner ID the fake list answers for; any other ID gets no name, no context and false
// from hasApp.
constexpr const char* kRunnerOwner = "com.example.a";

// Stands in for the Settings app list. listedName and editorContext follow `listed` and
// `hiddenBySearch`, while hasApp follows `known` alone, so a test can make the row vanish with or
// without the app itself being gone.
struct FakeList final : AppEditorList {
    bool listed = true;
    bool known = true;
    // The search hides the app until it is cleared.
    bool hiddenBySearch = false;
    // Every text the runner sets as the search, in order, so a test can check that a hiding search
    // is cleared exactly once.
    std::vector<std::string> searches;

    // Gives a name only for kRunnerOwner while it is listed and no search hides it; a hiding
    // search therefore looks like a missing row until setSearchText runs.
    std::optional<std::string> listedName(const std::string& ownerID) const override {
        return ownerID == kRunnerOwner && listed && !hiddenBySearch ? std::optional<std::string>("A app")
                                                                    : std::nullopt;
    }
    bool hasApp(const std::string& ownerID) const override { return ownerID == kRunnerOwner && known; }
    // Any text, not only an empty one, lifts the hiding here; the text is recorded first.
    void setSearchText(const std::string& text) override {
        searches.push_back(text);
        hiddenBySearch = false;
    }
    // Tied to listedName, so an unlisted or search-hidden app yields no editor context.
    std::optional<AppEditorContext> editorContext(const std::string& ownerID) override {
        return listedName(ownerID) ? std::optional(AppEditorContext{}) : std::nullopt;
    }
};

class AppEditorHandoffRunnerTest : public testing::EditorPopoverFixture {
protected:
    // Builds a new runner on each call, but every runner shares this fixture's handoff, popover,
    // list and outside objects. The proxy scroll only records the owner in proxyScrolls, so tests
    // can count proxy scrolls without any real scrolling.
    AppEditorHandoffRunner runner() {
        return AppEditorHandoffRunner{
            .handoff = handoff,
            .popover = popover,
            .list = list,
            .outside = outside,
            .scrollToRow = [this](const std::string& owner) { proxyScrolls.push_back(owner); }};
    }
    // The request, then the form comes on screen with its rows.
    void start(const std::vector<testing::Pencil>& pencils) {
        // The request is made before the form is set as root so that the form finds a fresh
        // request when it first appears.
        handoff->request(kRunnerOwner, "A app", SettingsHandoff::Focus::icon);
        hosting->setRoot(runner().apply(rows(pencils)));
    }
    // The outcome lines of the runs so far.
    std::vector<std::string> outcomes() const {
        // Keeps only the "handoff: " lines that contain " after ", which are the outcome lines;
        // "handoff: a request 2001 ms old was dropped" has no " after " and is left out.
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("settings")) {
            if (entry.message.starts_with("handoff: ") &&
                entry.message.find(" after ") != std::string::npos) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // The ring the popover state holds, or nullopt if none was ever rung.
    std::optional<PencilRequest> ring() const { return popover->state().ring(); }

    testing::LogCapture log;
    std::shared_ptr<AppEditorHandoff> handoff = std::make_shared<AppEditorHandoff>();
    std::shared_ptr<FakeList> list = std::make_shared<FakeList>();
    std::vector<std::string> proxyScrolls;
};

// Neither a missing request nor one 2.1 s old, which is past the two seconds a request is kept,
// may start a run, so no outcome, editor or ring follows.
TEST_F(AppEditorHandoffRunnerTest, WithoutAFreshRequestTheFormRunsNothing) {
    const struct {
        const char* name;
        bool request;
        Duration age;
    } cases[] = {{"no request", false, {}}, {"a request 2.1 s old", true, milliseconds(2100)}};
    for (const auto& c : cases) {
        if (c.request) {
            handoff->request(kRunnerOwner, "A app", SettingsHandoff::Focus::icon);
        }
        // A zero Duration for the first case, so the form appears at once.
        advance(c.age);
        hosting->setRoot(runner().apply(rows({{"A", kRunnerOwner}})));
        advance(seconds(2));
        EXPECT_EQ(outcomes(), std::vector<std::string>{}) << c.name;
        EXPECT_FALSE(popover->isOpen(kRunnerOwner)) << c.name;
        EXPECT_EQ(ring(), std::nullopt) << c.name;
        // Each case ends with an empty form and an idle runtime so the next case starts from
        // nothing.
        hosting->setRoot(rows({}));
        runUntilIdle();
    }
}

// Each case must log exactly one outcome line, with its timing and scroll count, and must leave
// only the effects that line names.
TEST_F(AppEditorHandoffRunnerTest, EachRunEndsInOneOutcome) {
    const struct {
        const char* name;
        std::vector<testing::Pencil> pencils;
        bool settingsKey;
        bool listed;
        bool hasEnvironment;
        std::string line;
        bool opened;
        bool rung;
        bool caption;
    } cases[] = {
        {"visible and key from the start",
         {{"A", kRunnerOwner}},
         true,
         true,
         true,
         "handoff: editor opened after 50 ms, 0 scrolls, Settings key: yes",
         true,
         false,
         false},
        {"never key",
         {{"A", kRunnerOwner}},
         false,
         true,
         true,
         "handoff: pencil ringed after 400 ms, 0 scrolls, Settings key: no",
         false,
         true,
         false},
        {"no pencil drawn",
         {},
         true,
         true,
         true,
         "handoff: pencil ringed, still off screen after 1000 ms, 20 scrolls, Settings key: yes",
         false,
         true,
         false},
        {"the app gone",
         {{"A", kRunnerOwner}},
         true,
         false,
         true,
         "handoff: row missing after 1000 ms, 0 scrolls, Settings key: yes",
         false,
         false,
         true},
        {"an editor that does not show",
         {{"A", kRunnerOwner}},
         true,
         true,
         false,
         "handoff: editor did not show, pencil ringed after 50 ms, 0 scrolls, Settings key: yes",
         false,
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Log, popover and caption are reset per case, because "the app gone" leaves a caption and
        // an opened editor stays open.
        log.clear();
        popover->close(false);
        // The ring persists across cases, so a new ring shows up only as a change from this
        // earlier value.
        const std::optional<PencilRequest> ringBefore = ring();
        handoff->dismissMissing();
        outside->settingsKey = c.settingsKey;
        outside->hasEnvironment = c.hasEnvironment;
        list->listed = c.listed;
        // known follows listed, so "the app gone" is both unlisted and unknown, which leads to the
        // caption rather than a ring.
        list->known = c.listed;
        start(c.pencils);
        // Two seconds covers the longest outcome, the 1000 ms wait.
        advance(seconds(2));
        EXPECT_EQ(outcomes(), std::vector<std::string>{c.line});
        EXPECT_EQ(popover->isOpen(kRunnerOwner), c.opened);
        EXPECT_EQ(ring() != ringBefore, c.rung);
        if (c.rung) {
            EXPECT_EQ(ring()->ownerID, kRunnerOwner);
        }
        EXPECT_EQ(handoff->missingAppName(), c.caption ? std::optional<std::string>("A app") : std::nullopt);
        if (c.opened) {
            EXPECT_EQ(popover->editor()->initialFocus(), SettingsHandoff::Focus::icon);
        }
        hosting->setRoot(rows({}));
        advance(seconds(1));
    }
    // proxyScrolls is never cleared, so this total adds up the proxy scrolls of all five cases.
    EXPECT_EQ(proxyScrolls.size(), 21u) << "a proxy scroll on every poll of the undrawn row, and one more";
}

// The form has no rows for its first 420 ms; the row drawn at that point is not yet steady when
// the run gives up at 450 ms, so the pencil rings, after 9 scrolls made while the row was absent.
TEST_F(AppEditorHandoffRunnerTest, ARowFirstVisibleAfterFourTenthsOfASecondIsNotSteadyAndRings) {
    start({});
    advance(milliseconds(420));
    hosting->setRoot(runner().apply(rows({{"A", kRunnerOwner}})));
    advance(seconds(2));
    EXPECT_EQ(outcomes(),
              std::vector<std::string>{"handoff: pencil ringed after 450 ms, 9 scrolls, Settings key: yes"});
    EXPECT_FALSE(popover->isOpen(kRunnerOwner));
    EXPECT_EQ(ring(), (PencilRequest{kRunnerOwner, 1}));
}

TEST_F(AppEditorHandoffRunnerTest, ScrollsAlternateTheFormsOwnAndCentringTheAnchor) {
    std::vector<ui::View> children;
    // 19 blank rows of 40 points put the anchored 20th row at y = 19 × 40 = 760, far below the
    // 200-point viewport, so it has to be scrolled into view.
    for (int index = 0; index < 19; ++index) {
        children.push_back(ui::color(ui::ShapeStyle::clear()).frame(100, 40));
    }
    children.push_back(ui::color(ui::ShapeStyle::clear())
                           .frame(100, 40)
                           .background(ui::representable(AppEditorAnchor(popover, kRunnerOwner))));
    handoff->request(kRunnerOwner, "A app", SettingsHandoff::Focus::icon);
    // The 200 × 200 scroll view is pinned top-leading inside a window-sized frame, so the scroll
    // view's top stays at the window's top.
    hosting->setRoot(
        runner().apply(ui::scrollView(ui::Axes::vertical,
                                      ui::vstack(ui::HorizontalAlignment::leading, 0, std::move(children)))
                           .frame(200, 200, ui::Alignment::topLeading())
                           .frame(kWindowFrame.width(), kWindowFrame.height(), ui::Alignment::topLeading())));
    advance(seconds(2));
    // The 1st scroll by the form's own (which does nothing here), the 2nd centres the anchor; two polls
    // later the row has stood still.
    EXPECT_EQ(proxyScrolls, std::vector<std::string>{kRunnerOwner});
    EXPECT_EQ(outcomes(),
              std::vector<std::string>{"handoff: editor opened after 150 ms, 2 scrolls, Settings key: yes"});
    EXPECT_TRUE(popover->isOpen(kRunnerOwner));
}

// A search that hides the app is cleared with exactly one empty search; when it hides nothing, no
// search is set at all. The editor opens in both cases.
TEST_F(AppEditorHandoffRunnerTest, ASearchHidingTheAppIsClearedOnceAndOneThatDoesNotIsLeftAlone) {
    const struct {
        bool hides;
        std::vector<std::string> searches;
    } cases[] = {{true, {""}}, {false, {}}};
    for (const auto& c : cases) {
        list->searches.clear();
        // Set before start so that the very first lookup sees the app hidden.
        list->hiddenBySearch = c.hides;
        start({{"A", kRunnerOwner}});
        advance(seconds(2));
        EXPECT_EQ(list->searches, c.searches);
        EXPECT_TRUE(popover->isOpen(kRunnerOwner));
        popover->close(false);
        hosting->setRoot(rows({}));
        runUntilIdle();
    }
}

// At 200 ms neither run has reached its outcome, since "never key" rings at 400 ms and a missing
// app is reported at 1000 ms. Removing the form then must cancel the run with no log line, no ring
// and no caption.
TEST_F(AppEditorHandoffRunnerTest, TheFormGoingAwayMidRunLeavesNoTrace) {
    const struct {
        const char* name;
        bool listed;
    } cases[] = {{"while the row is not yet steady", true}, {"while waiting for a missing app", false}};
    for (const auto& c : cases) {
        list->listed = c.listed;
        list->known = c.listed;
        // With Settings never key, the listed case cannot open the editor and is still waiting
        // when the form goes.
        outside->settingsKey = false;
        start({{"A", kRunnerOwner}});
        advance(milliseconds(200));
        // Another tab: the form and its task go.
        hosting->setRoot(ui::text("General"));
        advance(seconds(2));
        EXPECT_EQ(outcomes(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(ring(), std::nullopt) << c.name;
        EXPECT_EQ(handoff->missingAppName(), std::nullopt) << c.name;
    }
}

}  // namespace app_editor_handoff_runner_test
}  // namespace
}  // namespace ombrix
