/*
 * Exercises SeparatorBar directly over the simulated status bar. It checks a new divider's look,
 * when the mark's title and length actually show, the reshow after macOS hides the item, one-time
 * placement, which readings count as unstable around own-change stamps, and the own-change stamp
 * itself, including concurrent use. makeBar replaces the bar and clears the own-change stamp, so
 * each expectation about a stamp reflects only the call under test.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "separator/separator_bar.h"
#include "separator_world.h"

namespace ombrix {
namespace {
namespace separator_bar_test {

class SeparatorBarTest : public testing::SeparatorWorldTest {
protected:
    SeparatorBarTest() { build(); }

    // A divider made directly, placed when asked.
    SeparatorBar& makeBar(bool placed) {
        // Assigning destroys any previous bar; the idle run lets the creation's queued work finish
        // before placement and the clear.
        bar_ = std::make_unique<SeparatorBar>(*platform.statusBar, program);
        runUntilIdle();
        if (placed) {
            bar_->markPlaced();
        }
        // Clears the stamp so that only stamps from the case's own calls count.
        program->ownChange().clear();
        return *bar_;
    }

    std::string title() const { return bar_->item()->button()->title(); }
    double length() const { return bar_->item()->length(); }

    std::unique_ptr<SeparatorBar> bar_;
};

// A new divider shows the mark title at length 24, yet showsMark() is false and it is not placed,
// so the look comes from creation alone.
TEST_F(SeparatorBarTest, ANewDividerShowsTheMarkAndIsNoControl) {
    SeparatorBar& bar = makeBar(false);
    EXPECT_EQ(title(), "\u2016");
    EXPECT_EQ(length(), 24);
    EXPECT_TRUE(bar.item()->isVisible());
    EXPECT_EQ(bar.item()->autosaveName(), "OmbrixSeparator");
    EXPECT_EQ(bar.item()->button()->highlightMask(), 0u);
    EXPECT_FALSE(bar.item()->button()->isAccessibilityElement());
    EXPECT_EQ(program->ownStatusItems().separatorItem(), bar.item());
    EXPECT_FALSE(bar.isPlaced());
    EXPECT_FALSE(bar.showsMark());
}

// showsMark() follows the request in every row. The title and length change only on a placed,
// collapsed divider, and only a real change of look stamps: setting an already shown mark,
// clearing a hidden one, or any call while expanded stamps nothing.
TEST_F(SeparatorBarTest, TheMarkShowsOnlyOnAPlacedCollapsedDivider) {
    struct Case {
        const char* name;
        bool placed;
        bool expanded;
        bool markBefore;
        bool set;  // setShowsMark(set), or clearMark() when false
        const char* title;
        double length;
        bool stamps;
    };
    const Case cases[] = {
        {"placed, shown", true, false, false, true, "\u2016", StatusItem::kVariableLength, true},
        {"placed, same value", true, false, true, true, "\u2016", StatusItem::kVariableLength, false},
        {"placed, cleared", true, false, true, false, "", 0, true},
        {"placed, cleared when not shown", true, false, false, false, "", 0, false},
        {"expanded, shown", true, true, false, true, "", 10000, false},
        {"expanded, cleared", true, true, true, false, "", 10000, false},
        {"not placed, shown", false, false, false, true, "\u2016", 24, false},
    };
    for (const Case& c : cases) {
        SeparatorBar& bar = makeBar(c.placed);
        if (c.markBefore) {
            bar.setShowsMark(true);
        }
        if (c.expanded) {
            bar.renderExpanded(SeparatorBar::kExpandedLength);
        }
        // Clears the stamp again, because the setup calls above may have stamped.
        program->ownChange().clear();
        if (c.set) {
            bar.setShowsMark(true);
        } else {
            bar.clearMark();
        }
        EXPECT_EQ(bar.showsMark(), c.set) << c.name;
        EXPECT_EQ(title(), c.title) << c.name;
        EXPECT_EQ(length(), c.length) << c.name;
        EXPECT_EQ(program->ownChange().last().has_value(), c.stamps) << c.name;
    }
}

// A mark requested while expanded changes nothing visible until renderCollapsed applies it.
TEST_F(SeparatorBarTest, TheNextCollapseShowsAMarkSetWhileExpanded) {
    SeparatorBar& bar = makeBar(true);
    bar.renderExpanded(SeparatorBar::kExpandedLength);
    bar.setShowsMark(true);
    bar.renderCollapsed();
    EXPECT_EQ(title(), "\u2016");
    EXPECT_EQ(length(), StatusItem::kVariableLength);
}

TEST_F(SeparatorBarTest, OnlyAPlacedDividerShowsALengthChange) {
    // The mechanism narrows, expands and collapses through these; a divider macOS has not placed keeps
    // its new look and stamps nothing, whatever the mechanism's state says.
    struct Case {
        const char* name;
        bool placed;
        // For the collapse rows, the stamp from showExpanded is cleared first, so only
        // showCollapsed's stamp is checked.
        bool expands;  // showExpanded(300), else showCollapsed() after showExpanded(300)
        const char* title;
        double length;
        bool changes;
    };
    const Case cases[] = {
        {"placed, narrowed", true, true, "", 300, true},
        {"placed, collapsed", true, false, "", 0, true},
        {"not placed, narrowed", false, true, "\u2016", 24, false},
        {"not placed, collapsed", false, false, "\u2016", 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeparatorBar& bar = makeBar(c.placed);
        bool changed = bar.showExpanded(300);
        if (!c.expands) {
            program->ownChange().clear();
            changed = bar.showCollapsed();
        }
        EXPECT_EQ(changed, c.changes);
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(length(), c.length);
        // The virtual clock does not move during the calls, so a stamp must equal now() exactly.
        EXPECT_EQ(program->ownChange().last(), c.changes ? std::optional(now()) : std::nullopt);
    }
}

TEST_F(SeparatorBarTest, ReshowsADividerThatMacOSHid) {
    SeparatorBar& bar = makeBar(true);
    // A visible divider is left alone and stamps nothing.
    EXPECT_FALSE(bar.reshowIfHidden());
    EXPECT_EQ(program->ownChange().last(), std::nullopt);

    bar.item()->setVisible(false);
    // Reshowing restores the new-divider look and makes the bar unplaced again, so it must be
    // placed anew before lengths show.
    EXPECT_TRUE(bar.reshowIfHidden());
    EXPECT_TRUE(bar.item()->isVisible());
    EXPECT_EQ(title(), "\u2016");
    EXPECT_EQ(length(), 24);
    EXPECT_FALSE(bar.isPlaced());
    EXPECT_EQ(program->ownChange().last(), now());
}

TEST_F(SeparatorBarTest, PlacingOnceGivesTheCollapsedLookAndStamps) {
    SeparatorBar& bar = makeBar(false);
    // The first placement switches to the collapsed look, with an empty title at length 0, and
    // stamps; a second placement returns false and stamps nothing.
    EXPECT_TRUE(bar.markPlaced());
    EXPECT_EQ(title(), "");
    EXPECT_EQ(length(), 0);
    EXPECT_EQ(program->ownChange().last(), now());
    program->ownChange().clear();
    EXPECT_FALSE(bar.markPlaced());
    EXPECT_EQ(program->ownChange().last(), std::nullopt);
}

// `first` and `last` are the stamps seen at the reading's start and end. A reading is unstable
// when they differ, or when it began too soon after an equal stamp, with the limit lying between
// 0.4 s and 0.6 s. With no stamp on either side, the reading is stable.
TEST_F(SeparatorBarTest, AReadingTooSoonAfterOrDuringAnOwnChangeIsUnstable) {
    const Instant stamp = now();
    struct Case {
        const char* name;
        std::optional<Instant> first;
        std::optional<Instant> last;
        Duration startAfterStamp;
        bool unstable;
    };
    const Case cases[] = {
        {"began 0.4 s after the stamp", stamp, stamp, seconds(0.4), true},
        {"began 0.6 s after the stamp", stamp, stamp, seconds(0.6), false},
        {"a stamp during the reading", stamp, stamp + seconds(1), seconds(5), true},
        {"the first stamp during the reading", std::nullopt, stamp, seconds(5), true},
        {"no stamp at all", std::nullopt, std::nullopt, seconds(0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorBar::isUnstableReading(stamp + c.startAfterStamp, c.first, c.last), c.unstable)
            << c.name;
    }
}

TEST_F(SeparatorBarTest, TheInstantIsAbsentUntilTheFirstStampAndThenTheLatestStamp) {
    EXPECT_EQ(program->ownChange().last(), std::nullopt);

    program->ownChange().note();
    Instant first = now();
    EXPECT_EQ(program->ownChange().last(), first);

    advance(seconds(0.3));
    // Reading last() does not restamp; only note() moves it, here to 0.3 s after the first stamp.
    EXPECT_EQ(program->ownChange().last(), first) << "reading does not restamp";
    program->ownChange().note();
    EXPECT_EQ(program->ownChange().last(), first + seconds(0.3));
}

// Virtual time stands still while the threads run, so every note() records the same instant. Any
// other value read back would mean a torn or lost stamp.
TEST_F(SeparatorBarTest, StampsAndCopiesFromSeveralThreadsAtOnceSeeOneOfTheStamps) {
    program->ownChange().note();
    Instant stamped = now();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The thread copies the `program` handle rather than capturing the fixture.
        threads.emplace_back([program = program, stamped] {
            for (int j = 0; j < 1000; ++j) {
                program->ownChange().note();
                EXPECT_EQ(program->ownChange().last(), stamped);
            }
        });
    }
    // Joins every thread before the final read, so no note() is still running.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(program->ownChange().last(), stamped);
}

}  // namespace separator_bar_test
}  // namespace
}  // namespace ombrix
