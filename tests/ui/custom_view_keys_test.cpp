// AppKit-style views and the keyboard, baselines and assistive apps: key equivalents offered before the
// controls' shortcuts, modifier changes, the key-view loop, text baselines, and the view as one element.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "render/fixed_advance_text_measurer.h"
#include "sized_harness.h"
#include "support/test_runtime.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/custom_view.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"
#include "ui/view_representable.h"

namespace ombrix::ui {
namespace {
namespace custom_view_keys_test {

// Key code sent with each "w" press; the probe logs only the characters ignoring modifiers, so
// this number never appears in its log.
constexpr uint16_t kKeyW = 13;

// A focusable key cap that takes ⌘ keys as key equivalents, logs what reaches it, and is a button for
// assistive apps.
class KeyProbe final : public CustomView {
public:
    std::optional<Size> intrinsicContentSize() const override { return Size{40, 20}; }
    bool acceptsFirstResponder() const override { return true; }
    // Claims a press only when command is held; any other press returns false and falls through to
    // keyDown, as the plain "a" in the first test shows.
    bool performKeyEquivalent(const KeyPress& press) override {
        if ((press.modifiers & ModifierFlag::command) == 0) {
            return false;
        }
        events.push_back("equivalent " + press.charactersIgnoringModifiers);
        return true;
    }
    bool keyDown(const KeyPress& press) override {
        events.push_back("key " + press.charactersIgnoringModifiers);
        return true;
    }
    // Logs the modifier mask as a decimal number, which the first test rebuilds with
    // std::to_string of the same flags.
    void flagsChanged(uint64_t modifiers) override { events.push_back("flags " + std::to_string(modifiers)); }
    // Puts the first baseline at mid-height, 10 for the 20-point intrinsic height, which the
    // baseline test lines up with the text's baseline.
    std::optional<double> firstBaselineOffsetFromTop(Size size) const override { return size.height / 2; }
    std::optional<double> lastBaselineOffsetFromBottom(Size) const override { return 4; }
    bool isAccessibilityElement() const override { return true; }
    std::string accessibilityRole() const override { return "AXButton"; }
    std::string accessibilityLabel() const override { return "Cap"; }
    std::string accessibilityHelp() const override { return "Click me."; }
    // Read each time it is asked, so setting value and posting a change is enough for a new
    // accessibility tree to show it.
    std::string accessibilityValue() const override { return value; }
    bool acceptsAccessibilityPress() const override { return true; }
    bool accessibilityPerformPress() override {
        events.push_back("press");
        return true;
    }

    std::vector<std::string> events;
    std::string value = "one";
};

class CustomViewKeysTest : public testing::RuntimeTest {};

TEST_F(CustomViewKeysTest, TheFocusedViewTakesKeyEquivalentsBeforeAButtonsShortcutAndHearsModifierChanges) {
    auto probe = std::make_shared<KeyProbe>();
    int buttonRuns = 0;
    ViewHarness harness(
        vstack({customView(probe),
                button("Close", [&] { ++buttonRuns; }).keyboardShortcut({"w", ModifierFlag::command})}),
        sizedHarness({120, 80}));
    // Unfocused the view hears nothing and the button's shortcut runs.
    harness.key(kKeyW, "w", ModifierFlag::command);
    // Sent while nothing is focused, so the empty log below shows that modifier changes also reach
    // only a focused view.
    harness.flagsChanged(ModifierFlag::command);
    EXPECT_EQ(buttonRuns, 1);
    EXPECT_TRUE(probe->events.empty());

    // Succeeds because the probe accepts first responder; from here the same ⌘W goes to the probe.
    ASSERT_TRUE(probe->makeFirstResponder());
    // True because the probe claims the equivalent; buttonRuns staying at 1 shows the button's
    // shortcut never ran for it.
    EXPECT_TRUE(harness.key(kKeyW, "w", ModifierFlag::command));
    harness.flagsChanged(ModifierFlag::command | ModifierFlag::shift);
    // Without command the equivalent is declined, so this press reaches keyDown and logs "key a".
    harness.key(0, "a");
    EXPECT_EQ(buttonRuns, 1);
    EXPECT_EQ(probe->events,
              (std::vector<std::string>{
                  "equivalent w", "flags " + std::to_string(ModifierFlag::command | ModifierFlag::shift),
                  "key a"}));
    EXPECT_TRUE(harness.graph().performKeyEquivalent(KeyPress{kKeyW, "w", "w", ModifierFlag::command}));
    // False because nothing claims a plain "a" as a key equivalent, even with the probe focused.
    EXPECT_FALSE(harness.graph().performKeyEquivalent(KeyPress{0, "a", "a", 0}));
}

TEST_F(CustomViewKeysTest, TheViewMovesTheFocusAlongTheKeyViewLoopBothWays) {
    auto first = std::make_shared<KeyProbe>();
    auto second = std::make_shared<KeyProbe>();
    auto third = std::make_shared<KeyProbe>();
    ViewHarness harness(vstack({customView(first), customView(second), customView(third)}),
                        sizedHarness({120, 120}));
    // Brings the graph up to date so all three probes are in it before focus moves among them.
    harness.update();
    ASSERT_TRUE(second->makeFirstResponder());
    // The loop follows the stack's order, first to second to third, and wraps at both ends.
    second->selectNextKeyView();
    EXPECT_TRUE(third->isFirstResponder());
    third->selectNextKeyView();
    EXPECT_TRUE(first->isFirstResponder());  // round the end
    first->selectPreviousKeyView();
    EXPECT_TRUE(third->isFirstResponder());
}

TEST_F(CustomViewKeysTest, TheViewsBaselinesLineItUpWithTextBesideIt) {
    auto probe = std::make_shared<KeyProbe>();
    // Aligns the row on first text baselines with no spacing, so the probe's baseline override
    // decides where it sits vertically.
    ViewHarness harness(hstack(VerticalAlignment::firstTextBaseline, 0.0,
                               {text("Title").font(Font::system(13)), customView(probe)}),
                        sizedHarness({200, 60}));
    harness.update();
    const Rect title = harness.findText("Title")->frame();
    const Rect cap = *probe->frameInGraph();
    // The text's baseline is its ascent below its top; the cap's half its height.
    const double textBaseline = title.minY() + render::FixedAdvanceTextMeasurer::kDefaultAscent * 13;
    // For the 20-point cap that is minY plus 10, which must land within half a point of the text's
    // baseline.
    EXPECT_NEAR(cap.minY() + cap.height() / 2, textBaseline, 0.5);
}

TEST_F(CustomViewKeysTest, AnElementViewGivesItsRoleLabelHelpValueAndPressAndPostsItsValueChanges) {
    auto probe = std::make_shared<KeyProbe>();
    ViewHarness harness(customView(probe), sizedHarness({80, 40}));
    // A snapshot taken before the value changes; the last check takes a new one to see "two".
    const AccessibilityNode tree = harness.accessibility();
    const AccessibilityNode* cap = tree.find("Cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->effectiveRole(), "AXButton");
    EXPECT_EQ(cap->hint, "Click me.");
    EXPECT_EQ(cap->value, "one");
    // Acting on the element found by its label calls accessibilityPerformPress, which logs
    // "press"; its help string surfaces above as the node's hint.
    EXPECT_TRUE(harness.performAction("Cap"));
    EXPECT_EQ(probe->events, std::vector<std::string>{"press"});

    probe->value = "two";
    // Posted after value is set; the notice count is read only after runUntilIdle lets the pending
    // turn run.
    probe->postAccessibilityValueChanged();
    runUntilIdle();
    EXPECT_EQ(probe->accessibilityValueChangedNotices(), 1);
    EXPECT_EQ(harness.accessibility().find("Cap")->value, "two");
}

}  // namespace custom_view_keys_test
}  // namespace
}  // namespace ombrix::ui
