// Below macOS 27: the peek beside the chevron, the press of the revealed icon with its second press and
// its click, and the posted click with its bar tests, on the virtual clock over the holds' world (a
// hiding controller whose divider peek each test answers, and an item whose menu stays open a minute).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "opener_fixture.h"
#include "opening/opener_texts.h"
#include "platform/hid_state.h"

namespace ombrix::testing {
namespace {
namespace item_opener_reveal_press_test {

using RevealPressKind = StrategyResult::Kind;
using RevealPeekKind = PeekStep::Kind;

// Matches the "open com.example.a:" prefix of the log lines the tests look for.
constexpr const char* kRevealPressLabel = "com.example.a";

// An aim callback that yields the given frame at once, so a click aims at a fixed frame with no
// lookup.
Task<std::optional<Rect>> revealPressAimAt(Rect frame) {
    co_return frame;
}
// The lenient bar test: every point counts as on a shown menu bar.
Task<bool> revealPressBarShown() {
    co_return true;
}
// The person presses a button while the bar is looked at.
Task<bool> revealPressHoldThenShown(std::shared_ptr<SimWorld> world) {
    // The button goes down inside the bar test, after the bar was judged shown, so only the held
    // button can stop the click.
    world->mouseDown();
    co_return true;
}

// Each step under test is spawned on the virtual clock, stepped 1 ms at a time until it returns,
// and judged by the opener's log lines, the posted events and the leases the holds record.
class RevealPressTest : public HoldsTest {
public:
    // The tables' steps reach these.
    using RuntimeTest::runUntilIdle;

    // Defaults to macOS 26 with clicks on; reopens the opener with hiding, preferences and
    // permissions, and sets gatesPeek, so answerPeek() finds a pending peek for the test to answer
    // itself.
    void makeRevealing(bool clicks = true, int major = 26) {
        makeHolds(major, 1000, seconds(60));
        preferences->setClicksHiddenIcons(clicks);
        ItemOpener::RequestServices requests;
        requests.hiding = controller;
        requests.preferences = preferences;
        requests.permissions = world->platform().permissions;
        reopen(std::move(requests));
        gatesPeek = true;
        // Resets the attempt, so peeked, peekFrame and unansweredPress from an earlier case do not
        // carry over.
        current = OpenAttempt{};
        current.item = appItem();
        // The item's key, app then index, has the same form as the "com.example.b/idx:0" lease
        // another case grants to replace the peek.
        current.item.id = MenuBarItemKey{"com.example.a", "idx:0"};
        current.label = kRevealPressLabel;
        world->clearQuartzRecords();
        log.clear();
    }

    // Starts `task`; its value once it returned, and when.
    template <typename T>
    std::shared_ptr<std::optional<T>> start(Task<T> task) {
        auto value = std::make_shared<std::optional<T>>();
        // Set before the spawn, so took() counts from the start, including any work done before
        // the first clock step.
        started = now();
        handle = spawn(std::move(task), [this, value](T result) {
            value->emplace(std::move(result));
            finishedAt = now();
        });
        // Lets the task run as far as it can without the clock moving, so a step that answers at
        // once finishes at took() == 0.
        runUntilIdle();
        return value;
    }
    template <typename T>
    void finish(const std::shared_ptr<std::optional<T>>& value, Duration limit = seconds(10)) {
        // Stepping 1 ms at a time keeps finishedAt exact to the millisecond, which checks like
        // "took 5000 ms" need; the assert fails if the task has not returned within the limit.
        const Instant end = now() + limit;
        while (!value->has_value() && now() < end) {
            advance(milliseconds(1));
        }
        ASSERT_TRUE(value->has_value());
    }
    // Valid only after finish() succeeded, because it dereferences finishedAt.
    Duration took() const { return *finishedAt - started; }
    // Starts a click at `frame` (the item's by default) with `barTest` (the strict one by default).
    std::shared_ptr<std::optional<StrategyResult>> click(std::shared_ptr<RevealLease> lease = nullptr,
                                                         std::optional<Rect> frame = std::nullopt,
                                                         OpenerStrategyBase::BarTest barTest = nullptr) {
        // The item's frame is read when the click starts, not when the aim callback runs.
        const Rect aim = frame.value_or(itemView().frame);
        if (!barTest) {
            // The strict default asks reads()->isOnShownMenuBar, the test checked case by case at
            // the end of this file.
            barTest = [this](Point p) { return reads()->isOnShownMenuBar(p); };
        }
        // The handed-in lease is passed through to the result untouched; the aim callback and bar
        // test are what the edge cases swap out.
        return start(own->revealThenPress().clickAndAwaitEvidence(
            current, std::move(lease), [aim] { return revealPressAimAt(aim); }, std::move(barTest)));
    }
    // Escape closes whatever menu a test opened.
    void closeMenus() {
        world->keyDown(53);
        // Runs the key's handling so the menu is closed before the next case presses again.
        runUntilIdle();
    }

    // The item's status window, and a landing there now.
    SimStatusItemView itemView() const {
        // The first status window owned by the held app; an empty view if there is none.
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == kHeldApp) {
                return view;
            }
        }
        return {};
    }
    // A landing at the item's current frame and window, now; `others` becomes the "other hidden
    // icons in view" time in the log, e.g. 120 gives "… in view 120 ms".
    PeekOutcome landedHere(PeekTier tier = PeekTier::direct, std::optional<int> others = std::nullopt) {
        return PeekOutcome::landedAt(
            PeekLanding{itemView().frame, itemView().windowNumber, now(), tier, others});
    }
    // Answers the pending peek once the controller asked the divider for it.
    void answerPeek(PeekOutcome outcome) {
        // Runs first so the controller's request reaches the divider; fails if no peek is waiting
        // to be answered.
        runUntilIdle();
        ASSERT_TRUE(pendingPeek);
        finishPeek(std::move(outcome));
    }

    // Only entries logged under "open", the opener's own lines.
    Strings openerLines() const {
        Strings lines;
        for (const LogEntry& entry : log.entries("open")) {
            lines.push_back(entry.message);
        }
        return lines;
    }
    bool logged(const std::string& line) const {
        const Strings lines = openerLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Counts AXPress calls by their log line, since a press posts no Quartz event.
    size_t presses() const {
        size_t count = 0;
        for (const std::string& line : openerLines()) {
            count += line.starts_with("open com.example.a: AXPress returned") ? 1 : 0;
        }
        return count;
    }
    // Every post's event type, whatever its target, so Escapes count here too, not only clicks.
    std::vector<uint32_t> posted() const {
        std::vector<uint32_t> types;
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            if (record.isPost()) {
                types.push_back(record.event.type);
            }
        }
        return types;
    }

    // The attempt each test runs; makeRevealing() rebuilds it with the held item and label.
    OpenAttempt current;
    Instant started;
    std::optional<Instant> finishedAt;
};

// ---- The peek ----

TEST_F(RevealPressTest, APeekIsNotAskedForWhenNoRevealIsPossibleOrTheChevronStaysPending) {
    // peekBesideChevron returns notPeeked without asking the divider when a lease already shows
    // everything (at once, silently) or when the chevron's length stays pending (after 1 s, with a
    // line).
    struct Case {
        const char* name;
        std::function<void(RevealPressTest&)> arrange;
        Duration answersAfter;
        Strings lines;
    };
    const std::vector<Case> cases = {
        {"a lease shows everything",
         [](RevealPressTest& t) { t.controller->showEverythingTemporarily(false, false, seconds(60)); },
         Duration{0},
         {}},
        {"the chevron's length stays pending",
         [](RevealPressTest& t) { t.program->ownStatusItems().setChevronLengthPending(true); },
         seconds(1),
         {"open com.example.a: the chevron's length is still to change; showing every hidden icon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealing();
        c.arrange(*this);
        log.clear();
        auto step = start(own->revealThenPress().peekBesideChevron(current));
        finish(step);
        EXPECT_EQ((*step)->kind, RevealPeekKind::notPeeked);
        EXPECT_EQ(took(), c.answersAfter);
        EXPECT_TRUE(peeked.empty()) << "no lease was registered";
        EXPECT_EQ(openerLines(), c.lines);
        EXPECT_FALSE(current.peekFrame);
    }
}

// The pending flag clears at 290 ms, yet nothing is asked at 299 ms; the peek is asked at the 300
// ms look, so the step checks at fixed moments rather than reacting to the change.
TEST_F(RevealPressTest, AChevronLengthThatClearsLetsThePeekGoOnAtTheNextLook) {
    makeRevealing();
    program->ownStatusItems().setChevronLengthPending(true);
    at(milliseconds(290), [this] { program->ownStatusItems().setChevronLengthPending(false); });
    auto step = start(own->revealThenPress().peekBesideChevron(current));
    advance(milliseconds(299));
    runUntilIdle();
    EXPECT_TRUE(peeked.empty());
    advance(milliseconds(1));
    runUntilIdle();
    EXPECT_EQ(peeked.size(), 1u) << "asked at the look at 300 ms";
    answerPeek(landedHere());
    finish(step);
    EXPECT_EQ((*step)->kind, RevealPeekKind::peeked);
}

// Each answer maps to a step kind and a return time one look later: answered at 40 ms, it returns
// at 50 ms; at 20 ms, at 30 ms; at 4990 ms, at 5000 ms; with no answer it gives up at 5000 ms.
TEST_F(RevealPressTest, ThePeeksAnswersAsSteps) {
    struct Case {
        const char* name;
        Duration answerAfter;
        // Answers the peek (or replaces it); none leaves it unanswered.
        std::function<void(RevealPressTest&)> answer;
        RevealPeekKind kind;
        Duration answersAfter;
        std::string line;
        std::optional<std::string> ended;
    };
    // Only a landing counts as peeked; a refusal other than kKeptOutOfBar, a replaced peek or a
    // timeout all fall back to showing every hidden icon.
    const std::vector<Case> cases = {
        {"kept out of the bar", milliseconds(40),
         [](RevealPressTest& t) {
             t.answerPeek(PeekOutcome::refused(RevealThenPressStrategy::kKeptOutOfBar, false));
         },
         RevealPeekKind::notInBar, milliseconds(50),
         "open com.example.a: macOS keeps the item out of the menu bar; pressing it where it is, nothing "
         "shown",
         "not shown beside the chevron"},
        {"refused otherwise", milliseconds(40),
         [](RevealPressTest& t) {
             t.answerPeek(PeekOutcome::refused("the separator is not expanded", false));
         },
         RevealPeekKind::notPeeked, milliseconds(50),
         "open com.example.a: not shown beside the chevron (the separator is not expanded); showing every "
         "hidden icon",
         "not shown beside the chevron"},
        {"replaced by another icon's peek", milliseconds(40),
         [](RevealPressTest& t) {
             t.runUntilIdle();
             // Granting another item's lease replaces this item's peek while it waits.
             t.controller->grantLease("com.example.b/idx:0", seconds(60), false);
         },
         RevealPeekKind::notPeeked, milliseconds(50),
         "open com.example.a: not shown beside the chevron (the peek ended or another replaced it); showing "
         "every hidden icon",
         "not shown beside the chevron"},
        {"landed at 4.99 s", milliseconds(4990),
         [](RevealPressTest& t) { t.answerPeek(t.landedHere(PeekTier::direct)); }, RevealPeekKind::peeked,
         milliseconds(5000), "open com.example.a: beside the chevron by direct move 4990 ms after asking",
         std::nullopt},
        {"already beside the chevron, the others in view", milliseconds(20),
         [](RevealPressTest& t) { t.answerPeek(t.landedHere(PeekTier::alreadyShown, 120)); },
         RevealPeekKind::peeked, milliseconds(30),
         "open com.example.a: beside the chevron by already beside the chevron 20 ms after asking, the other "
         "hidden icons in view 120 ms",
         std::nullopt},
        {"no answer by 5 s", milliseconds(0), nullptr, RevealPeekKind::notPeeked, milliseconds(5000),
         "open com.example.a: not beside the chevron within 5000 ms; showing every hidden icon",
         "not beside the chevron in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealing();
        auto step = start(own->revealThenPress().peekBesideChevron(current));
        if (c.answer) {
            advance(c.answerAfter);
            c.answer(*this);
        }
        finish(step);
        const PeekStep& answer = **step;
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(took(), c.answersAfter);
        EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(openerLines());
        // A failed peek ends its lease and sets no peekFrame; a landing hands the active lease to
        // the caller and records the landed frame on the attempt.
        if (c.ended) {
            EXPECT_EQ(endReasons(), Strings{*c.ended});
            EXPECT_FALSE(current.peekFrame);
        } else {
            ASSERT_TRUE(answer.lease);
            EXPECT_TRUE(answer.lease->isActive()) << "handed over";
            EXPECT_EQ(current.peekFrame, itemView().frame);
            EXPECT_EQ(answer.landing->frame, itemView().frame);
            answer.lease->end("done");
        }
    }
}

// Cancelling 50 ms in returns cancelled and ends the peek's lease with the cancel reason, so no
// reveal is left behind.
TEST_F(RevealPressTest, ACancelledPeekEndsItsLease) {
    makeRevealing();
    auto step = start(own->revealThenPress().peekBesideChevron(current));
    advance(milliseconds(50));
    handle.cancel();
    finish(step);
    EXPECT_EQ((*step)->kind, RevealPeekKind::cancelled);
    EXPECT_EQ(endReasons(), Strings{"the open was cancelled"});
}

// ---- Reveal then press ----

TEST_F(RevealPressTest, RevealThenPressTakesEachPath) {
    // run() through each path: no such item fails before any peek; kept out of the bar presses in
    // place with no lease; a landing or a full reveal opens with an active lease; each on macOS 15
    // and 26.
    struct Case {
        const char* name;
        bool clicks;
        int64_t index;  // the item's index among its app's items; 5 names none
        std::function<void(RevealPressTest&)> answer;
        RevealPressKind kind;
        OpenStrategy by;
        std::string reason;
        bool asked;        // the peek was asked for
        bool holdsLease;   // an opened result carries an active lease
        std::string line;  // one line the open logs
    };
    // With clicks off and no item at index 5 the strategy fails before asking for a peek and logs
    // no line to check.
    const std::vector<Case> cases = {
        {"clicks off, no such item", false, 5, nullptr, RevealPressKind::failed, OpenStrategy::pressHidden,
         "the app lists no such status item", false, false, ""},
        {"kept out of the bar: pressed where it is", true, 0,
         [](RevealPressTest& t) {
             t.answerPeek(PeekOutcome::refused(RevealThenPressStrategy::kKeptOutOfBar, false));
         },
         RevealPressKind::opened, OpenStrategy::pressHidden, "", true, false, ""},
        {"peeked", false, 0, [](RevealPressTest& t) { t.answerPeek(t.landedHere()); },
         RevealPressKind::opened, OpenStrategy::revealThenClick, "", true, true,
         "open com.example.a: pressing 100 ms after the call, beside the chevron; its app's frame agreed 100 "
         "ms after the landing"},
        {"not peeked: every icon revealed", true, 0,
         [](RevealPressTest& t) {
             t.answerPeek(PeekOutcome::refused("the separator is not expanded", false));
         },
         RevealPressKind::opened, OpenStrategy::revealThenClick, "", true, true,
         "open com.example.a: in the bar 30 ms after the reveal (it already was), no collapse since; "
         "pressing"},
    };
    // Both versions lie below 27, so each takes the peek path.
    for (const int major : {15, 26})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on macOS " + std::to_string(major));
            makeRevealing(c.clicks, major);
            current.item.index = c.index;
            auto result = start(own->revealThenPress().run(current));
            if (c.answer) {
                c.answer(*this);
            }
            finish(result);
            const StrategyResult& r = **result;
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.reason, c.reason);
            EXPECT_EQ(peeked.empty(), !c.asked);
            if (r.kind == RevealPressKind::opened) {
                EXPECT_EQ(r.by, c.by);
                EXPECT_EQ(r.lease && r.lease->isActive(), c.holdsLease);
                if (r.lease) {
                    r.lease->end("done");
                }
                // Closes the opened menu, so the next case's press does not find one already open.
                closeMenus();
            }
            if (!c.line.empty()) {
                EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(openerLines());
            }
            // The attempt is marked peeked only when the icon landed beside the chevron.
            EXPECT_EQ(current.peeked, std::string(c.name) == "peeked");
        }
}

// A menu that opens beside the hidden icons rather than under the bar is not taken as the open:
// one more press follows, never a third, no click is posted even with clicks on, and the run
// fails, ending both leases.
TEST_F(RevealPressTest, AMenuOpenedBesideTheHiddenIconsIsPressedOnceMoreAndNeverClicked) {
    makeRevealing(true);
    // The menu frame starts at x = -400, away from the item in the bar.
    world->setMenuBehaviour(itemView().id, {.frame = Rect(-400, 24, 200, 150)});
    auto result = start(own->revealThenPress().run(current));
    answerPeek(PeekOutcome::refused("the separator is not expanded", false));
    finish(result);
    EXPECT_EQ((*result)->kind, RevealPressKind::failed);
    EXPECT_EQ(presses(), 2u) << "one second press, never a third";
    EXPECT_TRUE(logged("open com.example.a: a second press was needed"));
    EXPECT_EQ(posted().size(), 4u) << "two Escapes, no click";
    EXPECT_EQ(endReasons(),
              (Strings{"not shown beside the chevron", OpenerStrategyBase::kRevealThenClickEnded}));
}

// The menu opens only on a real click, so AXPress shows nothing; a click follows only when clicks
// are on and posting is allowed, and a landing without a window drops the "frame agreed" clause
// from the log.
TEST_F(RevealPressTest, APressThatShowedNothingIsClickedOnlyWhenClicksMayBePosted) {
    struct Case {
        const char* name;
        bool clicks;
        bool mayPost;
        bool landedWindow;  // the landing names the icon's window
        RevealPressKind kind;
        std::string reason;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"clicks", true, true, true, RevealPressKind::opened, "",
         "open com.example.a: pressing 100 ms after the call, beside the chevron; its app's frame agreed 100 "
         "ms "
         "after the landing"},
        {"a landing without a window", true, true, false, RevealPressKind::opened, "",
         "open com.example.a: pressing 100 ms after the call, beside the chevron"},
        {"no clicks", false, true, true, RevealPressKind::failed, "nothing opened within 600 ms of AXPress",
         ""},
        {"posting refused", true, false, true, RevealPressKind::skipped, "this process may not post events",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealing(c.clicks);
        world->setMenuBehaviour(itemView().id, {.opensOnlyOnClick = true});
        world->setPostEventAllowed(c.mayPost);
        auto result = start(own->revealThenPress().run(current));
        PeekOutcome landing = landedHere();
        // Without a window id there is no window to match the app's frame against.
        if (!c.landedWindow) {
            landing.landing->windowID.reset();
        }
        answerPeek(landing);
        finish(result);
        const StrategyResult& r = **result;
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.reason, c.reason);
        if (!c.line.empty()) {
            EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(openerLines());
        }
        if (r.kind == RevealPressKind::opened) {
            EXPECT_EQ(r.by, OpenStrategy::revealThenClick);
            ASSERT_TRUE(r.lease);
            EXPECT_TRUE(r.lease->isActive());
            // Aimed at the icon's centre, whether at its landed window or its app's frame.
            for (const SimQuartzRecord& record : world->quartzRecords()) {
                if (record.isPost()) {
                    EXPECT_EQ(record.event.location, itemView().frame.center());
                }
            }
            EXPECT_EQ(posted(),
                      (std::vector<uint32_t>{HIDEventType::leftMouseDown, HIDEventType::leftMouseUp}));
            r.lease->end("done");
            closeMenus();
        } else {
            EXPECT_TRUE(posted().empty());
            EXPECT_EQ(endReasons(), Strings{OpenerStrategyBase::kRevealThenClickEnded});
        }
        // Restores posting so the next case starts allowed.
        world->setPostEventAllowed(true);
    }
}

// A quiet attempt's log names neither the app nor the frame: the click reason reads "(not named)"
// and the reveal line reads "a shown app: revealing an app".
TEST_F(RevealPressTest, AQuietOpenNamesNeitherTheAppNorTheFrame) {
    makeRevealing();
    current.quiet = true;
    current.label = OpenerPresses::kQuietLabel;
    log.clear();
    // A 20 pt frame at y = 30 has its centre at y = 40, below the 24 pt strip, so the strict bar
    // test rejects the click.
    auto result = click(nullptr, Rect(itemView().frame.minX(), 30, 20, 20));
    finish(result);
    EXPECT_EQ((*result)->reason, "the item's centre (not named) is in no menu bar");
    auto revealed = start(own->revealThenPress().run(current));
    answerPeek(PeekOutcome::refused("the separator is not expanded", false));
    finish(revealed);
    EXPECT_TRUE(logged("a shown app: revealing an app")) << ::testing::PrintToString(openerLines());
    if ((*revealed)->lease) {
        (*revealed)->lease->end("done");
    }
}

// When the item's reported frame cannot be read, it is never found in the bar: the run fails after
// 1500 ms, presses nothing and ends both leases.
TEST_F(RevealPressTest, AnIconNeverFoundInTheBarIsNotPressed) {
    makeRevealing();
    world->setReportedFrameUnreadable(itemView().id, true);
    auto result = start(own->revealThenPress().run(current));
    answerPeek(PeekOutcome::refused("the separator is not expanded", false));
    finish(result);
    EXPECT_EQ((*result)->kind, RevealPressKind::failed);
    EXPECT_EQ((*result)->reason, "not drawn within 1500 ms of the reveal");
    EXPECT_EQ(presses(), 0u);
    EXPECT_EQ(endReasons(),
              (Strings{"not shown beside the chevron", OpenerStrategyBase::kRevealThenClickEnded}));
}

TEST_F(RevealPressTest, ALateOpenFoundBeforeThePressIsReturnedWithoutPressing) {
    makeRevealing();
    // An earlier unanswered press, with its menu already open under the item, is returned as the
    // open before any new press.
    current.unansweredPress = UnansweredPress{OpenStrategy::pressHidden, {}, now()};
    const Rect item = itemView().frame;
    openMenu(kHeldApp, Rect(item.minX(), 24, 200, 150));
    auto result = start(own->revealThenPress().run(current));
    answerPeek(landedHere());
    finish(result);
    EXPECT_EQ((*result)->kind, RevealPressKind::opened);
    EXPECT_EQ((*result)->by, OpenStrategy::pressHidden);
    EXPECT_EQ(presses(), 0u);
    (*result)->lease->end("done");
}

// Only an own change after the call counts as a collapse: one noted a second before is ignored,
// while one at 10 ms is timed in the log, "in the bar 30 ms after the collapse, pressing 500 ms
// after it".
TEST_F(RevealPressTest, ACollapseCountsOnlyWhenItCameAfterTheCall) {
    for (const bool afterCall : {false, true}) {
        SCOPED_TRACE(afterCall ? "after the call" : "before the call");
        makeRevealing();
        if (!afterCall) {
            program->ownChange().note();
            advance(seconds(1));
        } else {
            at(milliseconds(10), [this] { program->ownChange().note(); });
        }
        auto result = start(own->revealThenPress().run(current));
        answerPeek(PeekOutcome::refused("the separator is not expanded", false));
        finish(result);
        EXPECT_EQ((*result)->kind, RevealPressKind::opened);
        EXPECT_TRUE(logged(afterCall
                               ? "open com.example.a: in the bar 30 ms after the collapse, pressing 500 ms "
                                 "after it"
                               : "open com.example.a: in the bar 30 ms after the reveal (it already "
                                 "was), no collapse since; pressing"))
            << ::testing::PrintToString(openerLines());
        (*result)->lease->end("done");
        closeMenus();
    }
}

// ---- The posted click ----

TEST_F(RevealPressTest, APostedClickAtItsEdges) {
    // Edge cases of the posted click: a held button or faded bar skips, a centre 1 pt under the
    // strip or events that cannot be made fail with nothing posted, a centre 0.5 pt under still
    // posts, and an open passes the lease through.
    struct Case {
        const char* name;
        std::function<void(RevealPressTest&)> arrange;
        // The frame clicked at, from the item's.
        std::function<Rect(const Rect&)> aim;
        bool strict;  // the strict bar test, else one that answers true
        RevealPressKind kind;
        std::string reason;  // "…" stands for the frame text
        size_t posts;
    };
    const auto item = [](const Rect& frame) { return frame; };
    // A frame 2 pt high whose centre lies `below` points under the 24 pt strip.
    const auto under = [](double below) {
        // The frame runs from 24 + below - 1 to 24 + below + 1, so its centre is at y = 24 +
        // below; for below = 0.5 that is 24.5.
        return [below](const Rect& frame) { return Rect(frame.minX(), 24 + below - 1, frame.width(), 2); };
    };
    const std::vector<Case> cases = {
        {"buttons held", [](RevealPressTest& t) { t.world->mouseDown(); }, item, false,
         RevealPressKind::skipped, "a mouse button is held", 0},
        {"centre 0.5 pt below the strip", nullptr, under(0.5), false, RevealPressKind::failed,
         "nothing opened within 800 ms of the click at …", 2},
        {"centre 1 pt below the strip", nullptr, under(1), false, RevealPressKind::failed,
         "the item's centre … is in no menu bar", 0},
        {"a faded bar", [](RevealPressTest& t) { t.world->setMenuBarFaded(true); }, item, true,
         RevealPressKind::skipped, "no menu bar is shown at the item", 0},
        {"events not made", [](RevealPressTest& t) { t.world->setEventCreationFails(true); }, item, true,
         RevealPressKind::failed, "the click could not be posted", 0},
        {"opened", nullptr, item, true, RevealPressKind::opened, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealing();
        if (c.arrange) {
            c.arrange(*this);
        }
        // Aims at a frame derived from the item's, not at the item itself, in the `under` cases.
        const Rect frame = c.aim(itemView().frame);
        // The lease handed in must come back as the result's lease, still active, when the click
        // opens the menu.
        auto handedIn = lease();
        OpenerStrategyBase::BarTest lenient = [](Point) { return revealPressBarShown(); };
        auto result = click(handedIn, frame, c.strict ? nullptr : lenient);
        finish(result);
        const StrategyResult& r = **result;
        EXPECT_EQ(r.kind, c.kind);
        std::string reason = c.reason;
        if (const size_t pos = reason.find("…"); pos != std::string::npos) {
            // Fills the "…" in the expected reason with the text the opener logs for the aimed
            // frame.
            reason.replace(pos, std::string("…").size(), OpenerTexts::frameText(frame, false));
        }
        EXPECT_EQ(r.reason, reason);
        EXPECT_EQ(posted().size(), c.posts);
        if (r.kind == RevealPressKind::opened) {
            EXPECT_EQ(r.by, OpenStrategy::revealThenClick);
            EXPECT_EQ(r.lease, handedIn);
            EXPECT_TRUE(handedIn->isActive()) << "passed through untouched";
            closeMenus();
        }
        // Ends the lease and undoes every arrangement, so the next case starts with a shown bar,
        // no held button and working event creation.
        handedIn->end("done");
        world->mouseUp();
        world->setMenuBarFaded(false);
        world->setEventCreationFails(false);
    }
}

// A button that goes down between the bar test and the post skips the click with nothing posted.
TEST_F(RevealPressTest, AButtonPressedJustBeforeTheClickSkipsIt) {
    makeRevealing();
    auto result = click(nullptr, std::nullopt, [w = world](Point) { return revealPressHoldThenShown(w); });
    finish(result);
    EXPECT_EQ((*result)->kind, RevealPressKind::skipped);
    EXPECT_EQ((*result)->reason, "a mouse button is held");
    EXPECT_TRUE(posted().empty());
    world->mouseUp();
}

// The 800 ms evidence wait counts from the click request, so a menu at 790 ms opens and one at 830
// ms fails; a cancel 10 ms after the click still lets the down and up be posted.
TEST_F(RevealPressTest, TheClickWaitCountsFromTheRequestAndACancelStillLetsTheClickFinish) {
    struct Case {
        const char* name;
        Duration menuDelay;
        std::optional<Duration> cancelAfter;
        RevealPressKind kind;
    };
    for (const Case c :
         {Case{"opens 790 ms after the request", milliseconds(790), std::nullopt, RevealPressKind::opened},
          Case{"opens 830 ms after the request", milliseconds(830), std::nullopt, RevealPressKind::failed},
          Case{"cancelled after the click", milliseconds(500), milliseconds(10),
               RevealPressKind::cancelled}}) {
        SCOPED_TRACE(c.name);
        makeRevealing();
        world->setMenuBehaviour(itemView().id, {.delay = c.menuDelay});
        auto result = click();
        if (c.cancelAfter) {
            advance(*c.cancelAfter);
            handle.cancel();
        }
        finish(result);
        EXPECT_EQ((*result)->kind, c.kind);
        EXPECT_EQ(posted(), (std::vector<uint32_t>{HIDEventType::leftMouseDown, HIDEventType::leftMouseUp}))
            << "the click task ran to its end";
        // Lets any delayed menu open before it is closed, so it cannot open during the next case.
        advance(seconds(1));
        closeMenus();
    }
}

// The secondary action posts a right button down and up instead of a left click.
TEST_F(RevealPressTest, TheSecondaryActionPostsARightClick) {
    makeRevealing();
    current.action = ItemOpener::Action::secondary;
    auto result = click();
    finish(result);
    EXPECT_EQ((*result)->kind, RevealPressKind::opened);
    EXPECT_EQ(posted(), (std::vector<uint32_t>{HIDEventType::rightMouseDown, HIDEventType::rightMouseUp}));
}

// isOnShownMenuBar needs a shown bar window: a point 0.5 pt below the bar still counts, 1 pt below
// does not, and a faded or hidden bar answers false.
TEST_F(RevealPressTest, TheStrictBarTestWantsAShownBarWindowOfTheWindowServer) {
    struct Case {
        const char* name;
        std::function<void(SimWorld&)> arrange;
        Point point;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"in the bar (owner \"Window Server\")", nullptr, {500, 12}, true},
        {"0.5 pt below the bar", nullptr, {500, 24.5}, true},
        {"1 pt below the bar", nullptr, {500, 25}, false},
        {"a faded bar", [](SimWorld& w) { w.setMenuBarFaded(true); }, {500, 12}, false},
        {"no bar window", [](SimWorld& w) { w.setMenuBarHidden(true); }, {500, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealing();
        if (c.arrange) {
            c.arrange(*world);
        }
        auto answer = start(reads()->isOnShownMenuBar(c.point));
        finish(answer);
        EXPECT_EQ(**answer, c.shown);
    }
}

}  // namespace item_opener_reveal_press_test
}  // namespace
}  // namespace ombrix::testing
