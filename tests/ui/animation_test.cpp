// Animations recorded on the views a transaction changes.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace animation_test {

// A box that grows when `wide` is set, a fading label, and a badge shown while `badge` is set.
struct Card {
    // Each State drives one part of body: wide sets the box width to 40 or 20, faded the label's
    // opacity to 0.5 or 1, badge whether the badge exists, and unrelated only the label's text, so
    // setting it changes the graph without touching the box.
    State<bool> wide{false};
    State<bool> faded{false};
    State<bool> badge{false};
    State<int> unrelated{0};
    // Read only when useValueAnimation is true; left empty, the box's value animation is
    // explicitly none.
    std::optional<Animation> valueAnimation;
    bool useValueAnimation = false;

    View body() const {
        // The ids "box", "label" and "badge" are what the tests look up with findId.
        View box = Shape::rectangle().frame(wide.get() ? 40 : 20, 10).id("box");
        if (useValueAnimation) {
            // Ties valueAnimation to the value of wide, so only changes of wide animate the box.
            box = box.animation(valueAnimation, wide.get());
        }
        return vstack(
            {box, text("label " + std::to_string(unrelated.get())).opacity(faded.get() ? 0.5 : 1).id("label"),
             when(badge.get(), text("badge").transition(Transition::opacity).id("badge"))});
    }
};

class AnimationTest : public testing::RuntimeTest {
protected:
    // Returns the Card held in the harness's graph, whose States the tests set; the find result is
    // dereferenced unchecked, so the harness root must hold a Card.
    static const Card& card(ViewHarness& harness) { return *harness.find<Card>()->value<Card>(); }
    // Keeps a node's records for one property, such as "frame" or "opacity", in their order.
    static std::vector<AnimationRecord> recordsOf(const ViewNode& node, const std::string& property) {
        std::vector<AnimationRecord> records;
        for (const AnimationRecord& record : node.animations()) {
            if (record.property == property) {
                records.push_back(record);
            }
        }
        return records;
    }
    // findId is dereferenced unchecked, so the id must exist in the current graph.
    static std::vector<AnimationRecord> framesOf(ViewHarness& harness, const char* id) {
        return recordsOf(*harness.findId(id), "frame");
    }
};

TEST_F(AnimationTest, AnAnimatedChangeRecordsItsCurveAndValues) {
    ViewHarness harness(Card{});
    // Frame before the change, compared later with the record's from value.
    const Rect before = harness.findId("box")->frame();
    const Animation spring = Animation::spring(0.2, 0.85);
    // The set inside withAnimation forms the animated transaction; runUntilIdle then lets the
    // graph update and record it.
    withAnimation(spring, [&] { card(harness).wide.set(true); });
    runUntilIdle();
    const Rect after = harness.findId("box")->frame();
    const std::vector<AnimationRecord> records = framesOf(harness, "box");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].animation, spring);
    EXPECT_EQ(records[0].animation.curve(), Animation::Curve::spring);
    EXPECT_EQ(records[0].from, AnimationRecord::Value(before));
    EXPECT_EQ(records[0].to, AnimationRecord::Value(after));
    // The record starts at the runtime's current time.
    EXPECT_EQ(records[0].start, now());
    // Layout shows the end at once; the label, wider than both boxes, did not move and records nothing.
    EXPECT_EQ(after.width(), 40);
    EXPECT_TRUE(framesOf(harness, "label").empty());
}

TEST_F(AnimationTest, OnlyAnimatedTransactionsRecord) {
    struct Case {
        const char* name;
        std::function<void(const Card&)> change;
        std::optional<Animation::Curve> recorded;
    };
    const Case cases[] = {
        {"no transaction", [](const Card& c) { c.wide.set(true); }, std::nullopt},
        {"explicitly no animation",
         [](const Card& c) { withAnimation(std::nullopt, [&] { c.wide.set(true); }); }, std::nullopt},
        {"ease in", [](const Card& c) { withAnimation(Animation::easeIn(0.2), [&] { c.wide.set(true); }); },
         Animation::Curve::easeIn},
        {"linear", [](const Card& c) { withAnimation(Animation::linear(0.2), [&] { c.wide.set(true); }); },
         Animation::Curve::linear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(Card{});
        // Each case makes its change on a fresh Card, then lets the graph update.
        c.change(card(harness));
        runUntilIdle();
        const std::vector<AnimationRecord> records = framesOf(harness, "box");
        // Records exist exactly when a curve is expected; an explicit nullopt animation counts as
        // none.
        EXPECT_EQ(records.empty(), !c.recorded.has_value());
        // The emptiness check keeps a failed expectation above from indexing an empty vector.
        if (c.recorded && !records.empty()) {
            EXPECT_EQ(records[0].animation.curve(), *c.recorded);
        }
    }
}

TEST_F(AnimationTest, AViewAnimatesChangesOfItsValueOnly) {
    Card animated;
    animated.useValueAnimation = true;
    animated.valueAnimation = Animation::easeOut(0.1);
    ViewHarness harness(animated);
    // Changing unrelated re-renders the card but leaves wide as it was, so the box's value
    // animation does not fire.
    card(harness).unrelated.set(1);
    runUntilIdle();
    EXPECT_TRUE(framesOf(harness, "box").empty());
    // Changing wide with no transaction still records, because the value animation supplies
    // easeOut(0.1).
    card(harness).wide.set(true);
    runUntilIdle();
    const std::vector<AnimationRecord> records = framesOf(harness, "box");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].animation, Animation::easeOut(0.1));

    // No animation for the value (as under Reduce Motion) overrides an animated transaction.
    Card still;
    // valueAnimation stays empty here, which stands for no animation for the value.
    still.useValueAnimation = true;
    ViewHarness stillHarness(still);
    withAnimation(Animation::spring(), [&] { card(stillHarness).wide.set(true); });
    runUntilIdle();
    EXPECT_TRUE(framesOf(stillHarness, "box").empty());
}

TEST_F(AnimationTest, OpacityChangesAndTransitionsRecordOpacity) {
    ViewHarness harness(Card{});
    // Both changes share one linear transaction: the label's opacity change and the badge's
    // insertion.
    withAnimation(Animation::linear(0.3), [&] {
        card(harness).faded.set(true);
        card(harness).badge.set(true);
    });
    runUntilIdle();
    // The opacity modifier records its change from 1 to 0.5.
    const std::vector<AnimationRecord> fade = recordsOf(*harness.findKind("Opacity"), "opacity");
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].from, AnimationRecord::Value(1.0));
    EXPECT_EQ(fade[0].to, AnimationRecord::Value(0.5));
    // The badge's opacity transition records its arrival from 0 to 1.
    const std::vector<AnimationRecord> arrival = recordsOf(*harness.findKind("Transition"), "opacity");
    ASSERT_EQ(arrival.size(), 1u);
    EXPECT_EQ(arrival[0].from, AnimationRecord::Value(0.0));
    EXPECT_EQ(arrival[0].to, AnimationRecord::Value(1.0));

    // Removed in an animated transaction, the badge lingers out of layout until its animation ran.
    withAnimation(Animation::easeOut(0.2), [&] { card(harness).badge.set(false); });
    runUntilIdle();
    // The departing badge is still in the view graph, marked as departing, but is already gone
    // from the accessibility tree.
    std::optional<ViewNode> leaving = harness.findText("badge");
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(leaving->isDeparting());
    EXPECT_FALSE(harness.accessibility().find("badge"));
    // easeOut(0.2) settles at 200 ms: at 199 ms the badge is still there, one millisecond later it
    // is gone.
    advance(milliseconds(199));
    EXPECT_TRUE(harness.findText("badge"));
    advance(milliseconds(1));
    EXPECT_FALSE(harness.findText("badge"));

    // Removed without an animation, it goes at once.
    card(harness).badge.set(true);
    runUntilIdle();
    card(harness).badge.set(false);
    runUntilIdle();
    EXPECT_FALSE(harness.findText("badge"));
}

TEST_F(AnimationTest, RecordsAreDroppedOnceTheyHaveRun) {
    ViewHarness harness(Card{});
    withAnimation(Animation::easeInOut(0.25), [&] { card(harness).wide.set(true); });
    runUntilIdle();
    ASSERT_EQ(framesOf(harness, "box").size(), 1u);
    // One second is well past the 0.25 s animation; the update caused by setting unrelated then
    // drops the spent record.
    advance(seconds(1));
    card(harness).unrelated.set(1);
    runUntilIdle();
    EXPECT_TRUE(framesOf(harness, "box").empty());
}

TEST(AnimationValueTest, SettlingDurations) {
    // A plain curve settles in its duration plus any delay: 0.3 + 0.2 = 0.5 s for the linear one.
    EXPECT_EQ(Animation::easeOut(0.1).settlingDuration(), milliseconds(100));
    EXPECT_EQ(Animation::linear(0.3).delay(0.2).settlingDuration(), milliseconds(500));
    // A spring of 0.25 s response damped at 0.85 has settled to a thousandth in about 0.32 s.
    EXPECT_NEAR(toSeconds(Animation::spring(0.25, 0.85).settlingDuration()), 0.3234, 1e-3);
}

}  // namespace animation_test
}  // namespace
}  // namespace ombrix::ui
