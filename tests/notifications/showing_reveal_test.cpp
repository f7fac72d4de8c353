// From macOS 27: a begun showing's reveal watch, its judgement, the hold of a shown icon and its end, as
// scripted runs over a simulated Mac on the virtual clock.
#include <gtest/gtest.h>

#include "showing_fixture.h"

namespace ombrix::testing {
namespace {
namespace showing_reveal_test {

class ShowingRevealTest : public ShowingLifecycleTest {
public:
    // A Mac on macOS 27 with a controller that grants leases, `world` as built by `builder`.
    void makeReveals(const WorldBuilder& builder = apps(27)) {
        withController = true;
        makeShowings(27, builder);
    }

    // The simulated item of the process `pid`.
    SimItemID revealItemOf(pid_t pid) const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == pid) {
                return view.id;
            }
        }
        ADD_FAILURE() << "no item of pid " << pid;
        return 0;
    }
    SimItemID revealMailItem() const { return revealItemOf(*world->pidOf(kMail)); }
    SimItemID revealChevronItem() const { return revealItemOf(world->ownPID()); }

    void revealNeverDrawn(const std::string& owner) {
        SimRestrictionSwitches switches = world->restrictionSwitches();
        switches.drawDelays[owner] = std::nullopt;
        world->setRestrictionSwitches(switches);
    }

    // The showing's end counted once, in exactly one of the end counters.
    int64_t revealEndCounts() const {
        const NotificationRevealer::Counts& counts = revealer->counts();
        int64_t total = counts.unjudged;
        for (const auto* map : {&counts.notShown, &counts.endedEarly, &counts.dropped}) {
            for (const auto& [reason, count] : *map) {
                total += count;
            }
        }
        return total;
    }
};

// ---- the reveal watch and its judgement

TEST_F(ShowingRevealTest, TheWatchJudgesTheRevealedIconByWhatTheBarShows) {
    struct Case {
        const char* name;
        std::function<void(ShowingRevealTest&)> arrange;  // before the request
        // Once the showing has begun.
        std::function<void(ShowingRevealTest&, const std::shared_ptr<Showing>&)> after;
        std::map<std::string, int64_t> notShown;
        std::map<std::string, int64_t> endedEarly;
        int64_t shown;
        int64_t unjudged;
        int failures;
        double endsAfterBegin;  // seconds, give or take two polls of 0.03 s
    };
    const auto none = [](ShowingRevealTest&) {};
    const auto nothing = [](ShowingRevealTest&, const std::shared_ptr<Showing>&) {};
    const Case cases[] = {
        // Drawn at once: three good reads from 1 s after the first draw; judged then.
        {"drawn at once and staying", none, nothing, {}, {}, 1, 0, 0, -1},
        // Missing reads count from 1.5 s after the lease took effect; the third is judged.
        {"never drawn with the lease in force",
         [](ShowingRevealTest& t) { t.revealNeverDrawn(kMail); },
         nothing,
         {{"not drawn", 1}},
         {},
         0,
         0,
         1,
         1.56},
        {"never drawn while the panel was open a moment",
         [](ShowingRevealTest& t) { t.revealNeverDrawn(kMail); },
         [](ShowingRevealTest& t, const std::shared_ptr<Showing>&) {
             t.panelOpen = true;
             t.advance(milliseconds(40));
             t.panelOpen = false;
         },
         {},
         {{"not drawn", 1}},
         0,
         0,
         0,
         1.56},
        {"our chevron pushed while the icon shows",
         none,
         [](ShowingRevealTest& t, const std::shared_ptr<Showing>&) {
             t.world->setItemInOverflow(t.revealChevronItem(), true);
         },
         {{"our chevron pushed into « »", 1}},
         {},
         0,
         0,
         1,
         0.1},
        // The lease never takes effect (hiding still holds Mail back) and the icon is never seen.
        {"a lease never in force and an icon never drawn",
         [](ShowingRevealTest& t) {
             t.revealNeverDrawn(kMail);
             t.hiddenKeys = {kMail};
             t.hiding.set(HidingController::State::active({kMail}, Date{}));
         },
         nothing,
         {},
         {},
         0,
         1,
         0,
         5},
        {"squashed under 6 points",
         [](ShowingRevealTest& t) { t.world->setWrapperWidth(t.revealMailItem(), 4); },
         nothing,
         {{"squashed", 1}},
         {},
         0,
         0,
         1,
         -1},
        {"the menu bar hidden at the icon",
         none,
         [](ShowingRevealTest& t, const std::shared_ptr<Showing>&) { t.world->setMenuBarFaded(true); },
         {},
         {{"the menu bar hidden", 1}},
         0,
         0,
         0,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeReveals();
        c.arrange(*this);
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceUntil([&] { return showing->didStart; });
        ASSERT_TRUE(showing->didStart);
        const Instant begun = now();
        c.after(*this, showing);
        advanceUntil([&] { return showing->phase != Phase::revealing; }, seconds(8));
        const double took = toSeconds(now() - begun);
        if (c.endsAfterBegin >= 0) {
            EXPECT_NEAR(took, c.endsAfterBegin, 0.07);
        } else {
            // Judged on the first of three good reads, taken from 1 s after the first draw.
            ASSERT_TRUE(showing->drawnAt);
            EXPECT_GE(toSeconds(now() - *showing->drawnAt), 1.0);
            EXPECT_LT(toSeconds(now() - *showing->drawnAt), 2.0);
        }
        EXPECT_EQ(revealer->counts().notShown, c.notShown);
        EXPECT_EQ(revealer->counts().endedEarly, c.endedEarly);
        EXPECT_EQ(revealer->counts().shown, c.shown);
        EXPECT_EQ(revealer->counts().unjudged, c.unjudged);
        EXPECT_EQ(revealer->failedShowings(kMail), c.failures);
        if (c.shown == 1) {
            EXPECT_EQ(showing->phase, Phase::shown);
            EXPECT_TRUE(log.logged("notification #1: shown"));
        } else {
            EXPECT_EQ(revealEndCounts(), 1);
            EXPECT_TRUE(showing->isFinished);
            EXPECT_EQ(policy->ended, std::vector<std::string>{kMail});
        }
    }
}

TEST_F(ShowingRevealTest, AnIconDrawnBehindTheNotchIsNotShown) {
    makeReveals(WorldBuilder()
                    .version(27)
                    .display(1512, 982, 2, 200)
                    .app(AppBuilder(kMail, "Mail").items(1))
                    .app(AppBuilder(kChat, "Chat").items(1))
                    .app(AppBuilder(kNotes, "Notes").items(1)));
    const std::vector<Rect> notches = barContext().notches;
    ASSERT_EQ(notches.size(), 1u);
    const SimItemID mail = revealMailItem();
    Rect frame;
    for (const SimStatusItemView& view : world->screen().items) {
        if (view.id == mail) {
            frame = view.frame;
        }
    }
    world->setWrapperOffset(mail, Point{notches.front().midX() - frame.midX(), 0});
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->isFinished; });
    EXPECT_EQ(revealer->counts().notShown, (std::map<std::string, int64_t>{{"behind the notch", 1}}));
    EXPECT_TRUE(log.logged("notification #1: not shown, behind the notch"));
    EXPECT_TRUE(log.logged("notification #1: ended, not shown"));
}

TEST_F(ShowingRevealTest, AVisibleIconPushedIntoTheOverflowMenuFailsTheReveal) {
    makeReveals();
    // Chat is the person's own visible icon: not hidden.
    preferences->setHiddenOwnerIDs({kMail, kNotes});
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->didStart; });
    world->setItemInOverflow(revealItemOf(*world->pidOf(kChat)), true);
    advanceUntil([&] { return showing->isFinished; });
    EXPECT_EQ(revealer->counts().notShown,
              (std::map<std::string, int64_t>{{"a visible icon pushed into « »", 1}}));
    EXPECT_EQ(revealer->failedShowings(kMail), 1);
}

TEST_F(ShowingRevealTest, AShownRevealAndADisplayChangeClearTheAppsFailures) {
    makeReveals();
    revealer->countFailure(kMail);
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->phase == Phase::shown; });
    EXPECT_EQ(revealer->failedShowings(kMail), 0);

    revealer->countFailure(kChat);
    ASSERT_TRUE(world->moveDisplay(platform.screens->screens().back().displayID, Point{1440, 200}));
    runUntilIdle();
    EXPECT_EQ(revealer->failedShowings(kChat), 0);
}

// ---- holding a shown icon

TEST_F(ShowingRevealTest, AShownIconIsHeldByWhatThePersonDoesAndEndsAfterTwoStepsWithoutAHold) {
    struct Case {
        const char* name;
        // At these seconds after the first draw; the showing lasts 30 s.
        std::vector<std::pair<double, std::function<void(ShowingRevealTest&)>>> script;
        double endsAfterDraw;  // give or take a step
        const char* reason;
        std::map<std::string, int64_t> held;
        std::map<std::string, int64_t> endedEarly;
    };
    const auto pointerInBar = [](ShowingRevealTest& t) { t.world->movePointer(Point{700, 5}); };
    const auto pointerAway = [](ShowingRevealTest& t) { t.world->movePointer(Point{700, 500}); };
    const Case cases[] = {
        {"nothing holds it", {}, 30.25, "its time is over", {}, {}},
        // A hold that comes back after another counts and logs once.
        {"the pointer, the panel, the pointer again",
         {{29, pointerInBar},
          {31, [](ShowingRevealTest& t) { t.panelOpen = true; }},
          {33, [](ShowingRevealTest& t) { t.panelOpen = false; }},
          {36, pointerAway}},
         36.25,
         "its time is over",
         {{"the pointer is in the menu bar", 1}, {"the panel is open", 1}},
         {}},
        // The pointer holds it at most 10 s past its time.
        {"the pointer stays",
         {{29, pointerInBar}},
         40.25,
         "its time is over",
         {{"the pointer is in the menu bar", 1}},
         {}},
        {"the panel, then nothing",
         {{29, [](ShowingRevealTest& t) { t.panelOpen = true; }},
          {50, [](ShowingRevealTest& t) { t.panelOpen = false; }}},
         50.25,
         "its time is over",
         {{"the panel is open", 1}},
         {}},
        // The policy asks to stop while time is left: the end comes at once.
        {"the policy asks to stop early",
         {{5,
           [](ShowingRevealTest& t) {
               t.policy->stop = {"paused", false};
           }}},
         5.25,
         "ended early",
         {},
         {{"paused", 1}}},
        // A later urgent reason takes over the reason but not the moment.
        {"a reason, then an urgent one, while the panel holds it",
         {{2, [](ShowingRevealTest& t) { t.panelOpen = true; }},
          {5,
           [](ShowingRevealTest& t) {
               t.policy->stop = {"paused", false};
           }},
          {8,
           [](ShowingRevealTest& t) {
               t.policy->stop = {"an exam is running", true};
           }}},
         8.25,
         "ended early",
         {{"the panel is open", 1}},
         {{"an exam is running", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeReveals();
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceUntil([&] { return showing->phase == Phase::shown; });
        ASSERT_TRUE(showing->drawnAt);
        const Instant drawn = *showing->drawnAt;
        std::optional<double> windDownAt;
        for (const auto& [at, step] : c.script) {
            advanceTo(drawn + seconds(at));
            EXPECT_FALSE(showing->isFinished);
            step(*this);
            if (!windDownAt && showing->windDownAt) {
                windDownAt = showing->windDownAt;
            }
        }
        advanceUntil([&] { return showing->isFinished; }, seconds(60));
        EXPECT_NEAR(toSeconds(now() - drawn), c.endsAfterDraw, 0.3);
        EXPECT_TRUE(log.logged(std::string("notification #1: ended, ") + c.reason));
        EXPECT_EQ(revealer->counts().held, c.held);
        EXPECT_EQ(revealer->counts().endedEarly, c.endedEarly);
        for (const auto& [text, count] : c.held) {
            const std::vector<std::string> all = log.lines();
            EXPECT_EQ(std::count(all.begin(), all.end(), "notification #1: held, " + text), 1);
        }
        if (windDownAt) {
            EXPECT_EQ(showing->windDownAt, windDownAt);
        }
    }
}

TEST_F(ShowingRevealTest, NoShownIconOutlivesItsLongestLifeWhateverHoldsIt) {
    makeReveals();
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->phase == Phase::shown; });
    const Instant drawn = *showing->drawnAt;
    // A button held down in the bar holds it for ever, and its lease is kept alive meanwhile.
    world->movePointer(Point{700, 5});
    world->mouseDown();
    advanceTo(drawn + seconds(759));
    EXPECT_FALSE(showing->isFinished);
    EXPECT_EQ(showing->phase, Phase::holding);
    ASSERT_TRUE(showing->lease);
    EXPECT_TRUE(showing->lease->isActive());
    advanceUntil([&] { return showing->isFinished; });
    EXPECT_GE(toSeconds(now() - drawn), 760);
    EXPECT_LT(toSeconds(now() - drawn), 760.3);
    EXPECT_TRUE(log.logged("notification #1: ended, the longest a showing may last"));
    world->mouseUp();
}

TEST_F(ShowingRevealTest, AShownIconEndsEarlyWhenTheChevronOrTheIconLeavesTheBar) {
    struct Case {
        const char* name;
        bool chevron;  // else the app's icon
        const char* counted;
    };
    for (const Case& c : {Case{"the chevron pushed", true, "our chevron pushed into « »"},
                          Case{"the icon went", false, "its icon went"}}) {
        SCOPED_TRACE(c.name);
        makeReveals();
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceUntil([&] { return showing->phase == Phase::shown; });
        const Instant from = now();
        world->setItemInOverflow(c.chevron ? revealChevronItem() : revealMailItem(), true);
        advanceUntil([&] { return showing->isFinished; });
        // Three complete reads in a row, one a step.
        EXPECT_NEAR(toSeconds(now() - from), 0.6, 0.26);
        EXPECT_EQ(revealer->counts().endedEarly, (std::map<std::string, int64_t>{{c.counted, 1}}));
        EXPECT_TRUE(log.logged("notification #1: ended, ended early"));
    }
}

TEST_F(ShowingRevealTest, AShownIconEndsWhenItsAppQuitsThoughTheAppStartsAgain) {
    makeReveals();
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->phase == Phase::shown; });
    ASSERT_FALSE(showing->isFinished);
    // Between two steps of the watch the app quits and starts again: the catalog lists it running, with
    // the new process's icon.
    ASSERT_TRUE(world->quit(kMail));
    ASSERT_TRUE(world->launch(AppBuilder(kMail, "Mail").items(1).spec()));
    catalog.set({worldApp(kMail), worldApp(kChat), worldApp(kNotes)});
    advanceUntil([&] { return showing->isFinished; }, seconds(1));
    EXPECT_EQ(revealer->counts().endedEarly, (std::map<std::string, int64_t>{{"the app quit", 1}}));
    EXPECT_TRUE(log.logged("notification #1: ended, ended early"));
}

TEST_F(ShowingRevealTest, OnlyAMenuOfTheAppPlacedAtItsIconHoldsTheShowing) {
    struct Case {
        const char* name;
        std::optional<Rect> menuFrame;  // none: under the icon, as menus open
        bool isTheShowingsMenu;
    };
    const Case cases[] = {
        {"a menu at the icon", std::nullopt, true},
        {"a menu far from the bar", Rect(300, 400, 200, 150), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeReveals();
        SimMenuBehaviour behaviour;
        behaviour.frame = c.menuFrame;
        ASSERT_TRUE(world->setMenuBehaviour(revealMailItem(), behaviour));
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceUntil([&] { return showing->phase == Phase::shown; });
        ASSERT_TRUE(showing->iconFrame);
        world->click(showing->iconFrame->center());
        world->movePointer(Point{700, 500});
        advance(seconds(1));
        EXPECT_EQ(showing->menu.has_value(), c.isTheShowingsMenu);
        // Well past its time the app's own menu still holds it; any other menu holds it only 10 s.
        advanceTo(*showing->drawnAt + seconds(45));
        EXPECT_EQ(showing->isFinished, !c.isTheShowingsMenu);
        EXPECT_EQ(revealer->counts().held.contains("a menu of the app is open"), c.isTheShowingsMenu);
    }
}

}  // namespace showing_reveal_test
}  // namespace
}  // namespace ombrix::testing
