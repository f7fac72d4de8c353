// The keyboard in a view graph: shortcuts before key handlers, bubbling from the focused view, the
// key-view loop and focus bindings.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "sized_harness.h"
#include "support/test_runtime.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace keys_test {

// Key code sent with every "s" press below, with and without Command.
constexpr uint16_t kKeyS = 1;

// Fields and buttons in these tests append to the shared `log`, so the order of its entries shows
// which handlers were offered a key and in what sequence.
class KeysTest : public testing::RuntimeTest {
protected:
    // A focusable box that logs the keys it is offered and handles those in `handles`.
    View field(const std::string& name, std::string handles = {}) {
        // A white 60 x 20 box made focusable so Tab and clicks can reach it; the accessibility
        // label is what `find` and the focus checks below look it up by.
        return color(render::Color::white())
            .frame(60, 20)
            .focusable()
            .onKeyPress([this, name, handles](const KeyPress& press) {
                // The offer is logged before the decision, so an ignored key still leaves an
                // entry; the bubbling test counts on seeing both the inner and outer entries for a
                // key the inner field passes on.
                log.push_back(name + " " + press.characters);
                // Handled when the characters occur in `handles`, so with the default empty
                // `handles` every non-empty key is ignored; empty characters would be found at
                // position 0 of any string and so always count as handled.
                return handles.find(press.characters) != std::string::npos ? KeyPressResult::handled
                                                                           : KeyPressResult::ignored;
            })
            .accessibilityLabel(name);
    }

    std::vector<std::string> log;
};

TEST_F(KeysTest, ReturnReachesTheDefaultButtonOnlyWhileItIsEnabled) {
    State<bool> enabled{true};
    struct Dialog {
        Binding<bool> enabled;
        std::vector<std::string>* log;
        View body() const {
            // The closures capture a copy of the log pointer rather than the Dialog, so they do
            // not depend on the lifetime of the Dialog value whose body built them.
            auto* out = log;
            return vstack({button("Cancel", [out] { out->push_back("cancel"); })
                               .keyboardShortcut(KeyboardShortcut::cancelAction()),
                           button("Save", [out] { out->push_back("save"); })
                               .keyboardShortcut(KeyboardShortcut::defaultAction())
                               .disabled(!enabled.get())});
        }
    };
    // The Dialog reads `enabled` through its binding each time its body is built, so the later
    // `set(false)` is what disables Save.
    ViewHarness harness(Dialog{enabled.binding(), &log}, sizedHarness({200, 100}));
    // `key` returns true when something acted on the press: here Return goes to the default-action
    // button and Escape to the cancel-action one.
    EXPECT_TRUE(harness.key(KeyCode::returnKey, "\r"));
    EXPECT_TRUE(harness.key(KeyCode::escape, "\x1B"));
    EXPECT_EQ(log, (std::vector<std::string>{"save", "cancel"}));

    // No `harness.update()` follows: the next Return must already find Save disabled and return
    // false, leaving the log at its two entries.
    enabled.set(false);
    EXPECT_FALSE(harness.key(KeyCode::returnKey, "\r"));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(KeysTest, AShortcutWorksFromTheTurnItsButtonAppearsUntilTheTurnItGoes) {
    State<bool> shown{false};
    struct Sheet {
        Binding<bool> shown;
        std::vector<std::string>* log;
        View body() const {
            auto* out = log;
            // Deep in a stack beside views without shortcuts, so that nothing else leads to it.
            View save = shown.get() ? button("Save", [out] { out->push_back("save"); })
                                          .keyboardShortcut(KeyboardShortcut{"s", ModifierFlag::command})
                                    : View();
            // Save sits two stacks deep beside plain texts, so the shortcut can only be found by
            // searching the whole current graph, not the top level alone.
            return vstack({text("Name"), hstack({text("Size"), vstack({text("Large"), std::move(save)})})});
        }
    };
    ViewHarness harness(Sheet{shown.binding(), &log}, sizedHarness({200, 100}));
    // Off, on, off, on: checks that the shortcut is dead before its button first appears, works
    // while it is shown, stops once it goes and works again when it returns.
    const std::vector<bool> turns{false, true, false, true};
    std::vector<std::string> expected;
    for (const bool turn : turns) {
        SCOPED_TRACE(turn);
        shown.set(turn);
        // The press succeeds exactly on the turns the button is shown, and each success adds one
        // "save".
        EXPECT_EQ(harness.key(kKeyS, "s", ModifierFlag::command), turn);
        if (turn) {
            expected.push_back("save");
        }
        EXPECT_EQ(log, expected);
    }
}

TEST_F(KeysTest, KeyEquivalentsComeBeforeTheFocusedViewsKeyHandlers) {
    ViewHarness harness(
        vstack({field("name", "s"), button("Save", [this] { log.push_back("save"); })
                                        .keyboardShortcut(KeyboardShortcut{"s", ModifierFlag::command})}),
        sizedHarness({200, 100}));
    // The field is the only focusable view, so one Tab focuses it and makes it the first in line
    // for plain keys.
    harness.tab();
    // Although the focused field handles "s", Command-S goes to the button's shortcut first and
    // the field is never offered it: the log holds "save" and no "name s".
    EXPECT_TRUE(harness.key(kKeyS, "s", ModifierFlag::command));
    EXPECT_EQ(log, (std::vector<std::string>{"save"}));
    // Without Command the key is the field's.
    EXPECT_TRUE(harness.key(kKeyS, "s"));
    EXPECT_EQ(log.back(), "name s");
}

TEST_F(KeysTest, KeysBubbleFromTheFocusedViewUntilOneHandlesThem) {
    View outer = field("inner", "a").onKeyPress([this](const KeyPress& press) {
        log.push_back("outer " + press.characters);
        return press.characters == "b" ? KeyPressResult::handled : KeyPressResult::ignored;
    });
    ViewHarness harness(outer, sizedHarness({100, 100}));
    // The inner field's handler answers first, then the outer `onKeyPress` it is wrapped in: "a"
    // stops at the inner one, "b" goes on to the outer one, and "c" is ignored by both, so `key`
    // returns false.
    harness.tab();
    EXPECT_TRUE(harness.key(0, "a"));
    EXPECT_TRUE(harness.key(11, "b"));
    EXPECT_FALSE(harness.key(8, "c"));
    EXPECT_EQ(log, (std::vector<std::string>{"inner a", "inner b", "outer b", "inner c", "outer c"}));
}

TEST_F(KeysTest, TabWalksTheKeyViewLoopInOrderSkippingHiddenAndDisabledViews) {
    ViewHarness harness(vstack({field("first"), field("hidden").hidden(), field("disabled").disabled(),
                                field("second"), field("third")}),
                        sizedHarness({100, 200}));
    // Fields are told apart by their top edge, since each row of the vertical stack has its own;
    // the hidden and disabled ones are expected never to match.
    auto focusedLabel = [&]() -> std::string {
        std::optional<ViewNode> node = harness.focused();
        return node ? node->frame().minY() == harness.find("first")->frame().minY()    ? "first"
                      : node->frame().minY() == harness.find("second")->frame().minY() ? "second"
                      : node->frame().minY() == harness.find("third")->frame().minY()  ? "third"
                                                                                       : "other"
                    : "none";
    };
    EXPECT_EQ(focusedLabel(), "none");
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        harness.tab();
        order.push_back(focusedLabel());
    }
    harness.tab(true);
    order.push_back(focusedLabel());
    // Four Tabs reach first, second and third, then wrap back to first; Shift-Tab from first wraps
    // back to third, skipping hidden and disabled in both directions.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "first", "third"}));
}

TEST_F(KeysTest, FocusStateFollowsTheFocusBothWays) {
    enum class Field { name, search };
    FocusState<std::optional<Field>> focus{std::nullopt};
    FocusState<bool> notesFocused{false};
    struct Form {
        Binding<std::optional<Field>> focus;
        Binding<bool> notes;
        View body() const {
            auto box = [] { return color(render::Color::white()).frame(60, 20); };
            return vstack({box().focused(focus, Field::name).accessibilityLabel("name"),
                           box().focused(focus, Field::search).accessibilityLabel("search"),
                           box().focused(notes).accessibilityLabel("notes")});
        }
    };
    ViewHarness harness(Form{focus.binding(), notesFocused.binding()}, sizedHarness({100, 100}));
    // Setting the focus state alone is not enough: the graph is updated and the runtime drained
    // before the focus is checked.
    focus.set(Field::search);
    harness.update();
    runUntilIdle();
    ASSERT_TRUE(harness.focused());
    EXPECT_EQ(harness.focused()->frame(), harness.find("search")->frame());

    // A click gives the focus, and the states follow.
    ASSERT_TRUE(harness.click("notes"));
    runUntilIdle();
    EXPECT_TRUE(notesFocused.get());
    EXPECT_EQ(focus.get(), std::nullopt);
    // Notes is the last stop, so Tab wraps to name, and the two states swap once more.
    harness.tab();
    runUntilIdle();
    EXPECT_EQ(focus.get(), Field::name);
    EXPECT_FALSE(notesFocused.get());
}

TEST_F(KeysTest, AFocusBindingAroundAFocusableViewIsNoStopOfItsOwnAndTabGoesOnFromIt) {
    FocusState<bool> bound{false};
    struct Form {
        View first;
        View inner;
        View last;
        Binding<bool> bound;
        View body() const { return vstack({first, inner.focused(bound), last}); }
    };
    ViewHarness harness(Form{field("first"), field("inner"), field("last"), bound.binding()},
                        sizedHarness({100, 200}));
    auto focusedIs = [&](const std::string& label) {
        return harness.focused() && harness.focused()->frame() == harness.find(label)->frame();
    };
    // One stop each: the binding around "inner" adds none.
    std::vector<bool> reached;
    // Four Tabs walk first, inner, last and wrap to first; a separate stop for the binding would
    // put one of these checks on the wrong field.
    for (const char* label : {"first", "inner", "last", "first"}) {
        harness.tab();
        reached.push_back(focusedIs(label));
    }
    EXPECT_EQ(reached, (std::vector<bool>{true, true, true, true}));
    // The binding gives the focus to the view around "inner"; Tab goes on from there, not from the top.
    bound.set(true);
    harness.update();
    runUntilIdle();
    ASSERT_TRUE(harness.focused());
    harness.tab();
    EXPECT_TRUE(focusedIs("last"));
    // Set again to bring the focus back to inner, so that Shift-Tab can be checked to go back one
    // stop to first.
    bound.set(true);
    harness.update();
    runUntilIdle();
    harness.tab(true);
    EXPECT_TRUE(focusedIs("first"));
}

TEST_F(KeysTest, TheFocusedViewShowsARingWhileItsWindowIsKey) {
    ViewHarness harness(field("name"), sizedHarness({100, 100}));
    const Image unfocused = harness.render();
    harness.tab();
    const Image focused = harness.render();
    // Just outside the field's frame (x 20...80, y 40...60).
    EXPECT_NE(focused.pixel(18, 50), unfocused.pixel(18, 50));
    // With the ring turned off, the same pixel matches the unfocused render even though the field
    // stays focused.
    harness.graph().setShowsFocusRing(false);
    EXPECT_EQ(harness.render().pixel(18, 50), unfocused.pixel(18, 50));
}

}  // namespace keys_test
}  // namespace
}  // namespace ombrix::ui
