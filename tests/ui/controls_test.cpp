// Controls through the person's pointer: toggles, sliders, steppers, pickers, colour wells and
// disclosure groups.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "sim/sim_world.h"
#include "sized_harness.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/button.h"
#include "ui/color_well.h"
#include "ui/containers.h"
#include "ui/disclosure_group.h"
#include "ui/form.h"
#include "ui/keyboard_navigation.h"
#include "ui/picker.h"
#include "ui/platform_environment.h"
#include "ui/primitives.h"
#include "ui/slider.h"
#include "ui/state.h"
#include "ui/stepper.h"
#include "ui/toggle.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace controls_test {

// A binding over a state that counts its writes, so a test can tell "set to the same" from "not set".
template <class T>
struct Counted {
    // writes is a shared_ptr so every binding copy, and any copy of the Counted itself, counts
    // into one shared int.
    explicit Counted(T initial) : state(std::move(initial)), writes(std::make_shared<int>(0)) {}
    // The setter writes the state and counts each call, even one that stores the same value, so
    // writes tells a call that changed nothing from no call at all.
    Binding<T> binding() const {
        auto s = state;
        auto w = writes;
        return Binding<T>([s] { return s.get(); },
                          [s, w](T next) {
                              s.set(std::move(next));
                              ++*w;
                          });
    }
    const T& value() const { return state.get(); }
    State<T> state;
    std::shared_ptr<int> writes;
};

// A menus service that keeps the menu it was asked to show, for the test to choose from.
class RecordingMenus final : public Menus {
public:
    // Holds one menu at a time: a pop-up while one is open is refused and not counted, so popUps
    // counts only menus actually shown. The menu, location and completion are kept until choose()
    // closes it.
    bool popUp(std::shared_ptr<Menu> menu, Point location, Completion completion) override {
        if (open) {
            return false;
        }
        open = std::move(menu);
        at = location;
        completion_ = std::move(completion);
        ++popUps;
        return true;
    }
    // Context menus take the same path, at the event's location on screen.
    bool popUpContextMenu(std::shared_ptr<Menu> menu, const Event& event, Completion completion) override {
        return popUp(std::move(menu), event.locationOnScreen, std::move(completion));
    }
    bool isMenuOpen() const override { return open != nullptr; }
    // Cancelling is the same as a dismissal with nothing chosen.
    void cancelTracking() override { choose(std::nullopt); }
    // No tracking notifications are ever sent; the subscription returned is empty.
    Subscription observe(MenuTrackingNotification, std::function<void()>) override { return {}; }

    // Closes the menu with the item titled `title` chosen (none: dismissed), as the service does.
    void choose(const std::optional<std::string>& title) {
        // The menu is taken out before anything runs, so an action or completion that opens a new
        // menu finds none open.
        std::shared_ptr<Menu> menu = std::move(open);
        open.reset();
        // No title, no open menu or no item with that title all give a null item; the completion
        // still runs with null, which stands for a dismissal.
        std::shared_ptr<MenuItem> item = title && menu ? menu->itemTitled(*title) : nullptr;
        // The item's action runs before the completion.
        if (item && item->action) {
            item->action();
        }
        if (completion_) {
            completion_(item);
        }
    }

    std::shared_ptr<Menu> open;
    Point at;
    int popUps = 0;

private:
    Completion completion_;
};

class ControlsTest : public testing::RuntimeTest {};

// Centre of a node's frame in harness coordinates, used as a click point.
Point centre(const ViewNode& node) {
    return node.frame().center();
}

// ---- toggles

struct ToggleCase {
    std::string name;
    ToggleStyle style;
    bool disabled;
    // Where the press begins and ends: on the label, or dragged off the toggle before the release.
    bool releaseOutside;
    bool expectedOn;
};

// Parameterised fixture: each ToggleCase runs as its own test, named by its name field.
class ToggleTest : public ControlsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, AClickOnTheToggleFlipsItsBinding) {
    const ToggleCase& c = GetParam();
    State<bool> on{false};
    EnvironmentValues environment;
    environment.set(toggleStyleKey, c.style);
    // A 120 by 20 toggle in a 200 by 60 harness; the style reaches it through the environment.
    ViewHarness harness(toggle("Wi-Fi", on.binding()).disabled(c.disabled).frame(120, 20),
                        sizedHarness({200, 60}, environment));
    // The press lands on the label text, which counts as part of the toggle.
    const Point label = centre(*harness.findText("Wi-Fi"));
    if (c.releaseOutside) {
        // Pressed on the label, dragged to y 55, below the 20-point toggle, and released there: a
        // release off the control does not flip it.
        harness.pointerDown(label);
        harness.pointerDragged({label.x, 55});
        harness.pointerUp({label.x, 55});
    } else {
        harness.click(label);
    }
    runUntilIdle();
    EXPECT_EQ(on.get(), c.expectedOn);
    const std::optional<ViewNode> element = harness.find("Wi-Fi");
    ASSERT_TRUE(element);
    // The element's value reads "1" when on and "0" when off.
    EXPECT_EQ(harness.accessibility().find("Wi-Fi")->value, c.expectedOn ? "1" : "0");
}

// The case names become test name suffixes, which gtest requires to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Toggles, ToggleTest,
    ::testing::Values(ToggleCase{"checkbox", ToggleStyle::checkbox, false, false, true},
                      ToggleCase{"switch", ToggleStyle::switchStyle, false, false, true},
                      ToggleCase{"disabled", ToggleStyle::switchStyle, true, false, false},
                      ToggleCase{"draggedOff", ToggleStyle::checkbox, false, true, false}),
    [](const auto& p) { return p.param.name; });

TEST_F(ControlsTest, ASecondClickTurnsTheToggleOffAgain) {
    State<bool> on{false};
    ViewHarness harness(toggle("Sound", on.binding()), sizedHarness({200, 60}));
    harness.click("Sound");
    runUntilIdle();
    harness.click("Sound");
    // Two clicks take the binding from false to true and back to false.
    runUntilIdle();
    EXPECT_FALSE(on.get());
}

// A switch whose label is hidden takes no more than its own width in a row: the row's spacer, not the
// switch, takes the room left over, so whatever stands beside the switch stays beside it.
TEST_F(ControlsTest, ASwitchWithItsLabelHiddenIsAsWideAsItsTrack) {
    State<bool> on{true};
    // A 300-point row with spacing 8: a text, a spacer of at least 12, "Edit", and a switch whose
    // label is an empty view, given an accessibility label so the harness can find it.
    ViewHarness harness(hstack(VerticalAlignment::center, 8,
                               {text("Weather"), spacer(12), text("Edit"),
                                toggle(View(), on.binding()).accessibilityLabel("Weather, show in menu bar")})
                            .environment(toggleStyleKey, ToggleStyle::switchStyle),
                        sizedHarness({300, 20}));
    const Rect track = harness.find("Weather, show in menu bar")->frame();
    // The track is 26 points wide against the trailing edge at 300, and "Edit" ends one row
    // spacing, 8 points, before the track starts, within half a point.
    EXPECT_EQ(track.width(), 26);
    EXPECT_EQ(track.maxX(), 300);
    EXPECT_NEAR(harness.findText("Edit")->frame().maxX(), track.minX() - 8, 0.5);
}

// As on a Mac, a knob stays light in dark mode too: it shows against the dark track and the accent.
TEST_F(ControlsTest, KnobsStayLightInBothAppearances) {
    struct Case {
        const char* name;
        bool isSwitch;
        bool on;
    };
    const Case cases[] = {
        {"a switch that is off", true, false},
        {"a switch that is on", true, true},
        {"a slider", false, false},
    };
    // Each case runs in both colour schemes, the scheme added to its trace.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scheme == ColorScheme::dark ? ", dark" : ", light"));
            EnvironmentValues environment;
            environment.colorScheme = scheme;
            environment.set(toggleStyleKey, ToggleStyle::switchStyle);
            State<bool> on{c.on};
            State<double> value{0.5};
            // A switch is 26 by 15 points at the trailing end, its knob's centre 7.5 points in from either
            // end; a slider's knob sits at the middle of its track at 0.5.
            const double width = 116;
            const View control = c.isSwitch ? toggle("Chime", on.binding()) : slider(value.binding(), 0, 1);
            ViewHarness harness(control.frame(width, 16), sizedHarness({width, 16}, environment));
            // Knob points: the slider's at x 58; the switch's at 116 − 7.5 = 108.5 when on and 116
            // − 26 + 7.5 = 97.5 when off; y 8 is the middle of the 16-point height.
            const Point knob =
                !c.isSwitch ? Point{width / 2, 8} : Point{c.on ? width - 7.5 : width - 26 + 7.5, 8};
            const Rgba8 pixel = harness.render().pixel(static_cast<int>(knob.x), static_cast<int>(knob.y));
            // Light means every colour channel is at least 190, with the pixel fully opaque; a
            // failure prints the red and alpha channels.
            EXPECT_GE(std::min({pixel.r, pixel.g, pixel.b}), 190) << int(pixel.r) << " " << int(pixel.a);
            EXPECT_EQ(pixel.a, 255);
        }
    }
}

TEST_F(ControlsTest, ControlsInAFormsSectionTakeClicksThroughItsEdge) {
    State<bool> on{false};
    // The toggle sits in a form's section; the click on its label must still reach it.
    ViewHarness harness(form({section("Sound", {toggle("Chime", on.binding())})}), sizedHarness({300, 200}));
    harness.click("Chime");
    runUntilIdle();
    EXPECT_TRUE(on.get());
}

// ---- sliders

struct SliderCase {
    std::string name;
    // pressAt and dragTo are fractions of the knob's 100-point travel and may lie outside 0 to 1
    // to test clamping.
    double pressAt;  // fraction of the track's width
    std::optional<double> dragTo;
    std::optional<double> step;
    double expected;
};

class SliderTest : public ControlsTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderTest, ThePointerSetsTheValueAlongTheTrack) {
    const SliderCase& c = GetParam();
    Counted<double> value(50);
    std::vector<std::string> log;
    Slider::Options options;
    options.step = c.step;
    // The lambda holds a copy of the Counted and logs the value, cut to an int, as editing begins
    // and ends; "began at 50" shows the beginning is reported before the press moves the value.
    options.onEditingChanged = [&log, value](bool editing) {
        log.push_back((editing ? "began at " : "ended at ") +
                      std::to_string(static_cast<int>(value.value())));
    };
    // A 116-point track: the knob's centre travels 100 points, from 8 to 108.
    ViewHarness harness(slider(value.binding(), 0, 100, options).frame(116, 16), sizedHarness({116, 16}));
    // The view of kind "Tracking" is the track, so the test's points follow its frame.
    const Rect track = harness.findKind("Tracking")->frame();
    ASSERT_EQ(track.width(), 116);
    // Fraction 0 maps to x 8 from the track's left, 1 to x 108; e.g. 0.25 gives x 33 and the value
    // 25 on the 0 to 100 range.
    auto at = [&](double fraction) { return Point{track.minX() + 8 + 100 * fraction, track.midY()}; };
    harness.pointerDown(at(c.pressAt));
    Point last = at(c.pressAt);
    if (c.dragTo) {
        last = at(*c.dragTo);
        harness.pointerDragged(last);
    }
    harness.pointerUp(last);
    EXPECT_DOUBLE_EQ(value.value(), c.expected);
    // One press and release give exactly two editing callbacks, however the pointer moved between
    // them.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "began at 50");
    EXPECT_EQ(log[1], "ended at " + std::to_string(static_cast<int>(c.expected)));
}

// Traced: 0.33 gives 33, rounded to the step 10 as 30; 0.36 gives 36, rounded to 40; 1.6 gives
// 160, clamped to 100; −0.7 gives −70, clamped to 0.
INSTANTIATE_TEST_SUITE_P(Sliders, SliderTest,
                         ::testing::Values(SliderCase{"pressSetsAtOnce", 0.25, std::nullopt, std::nullopt,
                                                      25},
                                           SliderCase{"dragFollows", 0.25, 0.8, std::nullopt, 80},
                                           SliderCase{"pastTheEndsClamps", 0.5, 1.6, std::nullopt, 100},
                                           SliderCase{"beforeTheStartClamps", 0.5, -0.7, std::nullopt, 0},
                                           SliderCase{"roundsToTheStep", 0.33, std::nullopt, 10, 30},
                                           SliderCase{"roundsUpToTheStep", 0.36, std::nullopt, 10, 40}),
                         [](const auto& p) { return p.param.name; });

TEST_F(ControlsTest, ASliderConstrainsValuesToItsBoundsAndSteps) {
    // Range 0 to 25 with step 10: 24 rounds down to 20.
    const Slider stepped{Binding<double>::constant(0), 0, 25, {.step = 10}};
    EXPECT_DOUBLE_EQ(stepped.constrained(24), 20);
    // The last step would overshoot the bound: the bound holds.
    EXPECT_DOUBLE_EQ(stepped.constrained(25), 25);
    // NaN becomes the lower bound, 0.
    EXPECT_DOUBLE_EQ(stepped.constrained(std::nan("")), 0);
    // Bounds given high first still clamp into 0 to 10: −3 becomes 0 and 12 becomes 10.
    const Slider reversed{Binding<double>::constant(0), 10, 0, {}};
    EXPECT_DOUBLE_EQ(reversed.constrained(-3), 0);
    EXPECT_DOUBLE_EQ(reversed.constrained(12), 10);
}

TEST_F(ControlsTest, ADisabledSliderNeitherMovesNorReportsEditing) {
    Counted<double> value(0.5);
    bool edited = false;
    // disabled() comes after the frame, so the whole framed slider is disabled.
    ViewHarness harness(slider(value.binding(), 0, 1, {.onEditingChanged = [&](bool) { edited = true; }})
                            .frame(116, 16)
                            .disabled(),
                        sizedHarness({116, 16}));
    // A drag across most of the track, from x 20 to x 100.
    harness.drag({20, 8}, {100, 8});
    // The setter is not called at all, not even with the same value.
    EXPECT_EQ(*value.writes, 0);
    EXPECT_FALSE(edited);
}

TEST_F(ControlsTest, ASliderWritesOnlyValuesThatChange) {
    Counted<double> value(0);
    // Step 50 on 0 to 100, a 116-point track.
    ViewHarness harness(slider(value.binding(), 0, 100, {.step = 50}).frame(116, 16),
                        sizedHarness({116, 16}));
    // Every point of this drag rounds to 0.
    harness.drag({8, 8}, {30, 8});
    // The rounded value equals the current 0, so the setter is never called.
    EXPECT_EQ(*value.writes, 0);
}

TEST_F(ControlsTest, VoiceOverSeesASliderAndMovesItByItsStep) {
    struct Case {
        const char* name;
        double start;
        std::optional<double> step;
        const char* action;
        double expected;
    };
    // Without a step an action moves a tenth of the 0 to 100 range, 10, so 40 becomes 50; 95 + 10
    // clamps to 100 and 0 − 10 clamps to 0.
    const Case cases[] = {
        {"an increment adds the step", 40, 10, "AXIncrement", 50},
        {"a decrement takes the step away", 40, 10, "AXDecrement", 30},
        {"without a step a tenth of the range", 40, std::nullopt, "AXIncrement", 50},
        {"the upper bound holds", 95, 10, "AXIncrement", 100},
        {"the lower bound holds", 0, 10, "AXDecrement", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted<double> value(c.start);
        bool edited = false;
        ViewHarness harness(slider(value.binding(), 0, 100,
                                   {.step = c.step, .onEditingChanged = [&](bool) { edited = true; }})
                                .accessibilityLabel("Volume"),
                            sizedHarness({116, 16}));
        const AccessibilityNode tree = harness.accessibility();
        ASSERT_NE(tree.find("Volume"), nullptr);
        EXPECT_EQ(tree.find("Volume")->effectiveRole(), "AXSlider");
        // performAction reports the action as handled even at a bound, where the value stays.
        EXPECT_TRUE(harness.performAction("Volume", c.action));
        EXPECT_DOUBLE_EQ(value.value(), c.expected);
        // At a bound nothing changes, so nothing is written.
        EXPECT_EQ(*value.writes, c.expected == c.start ? 0 : 1);
        // The element's value is the whole number as a string, e.g. "50".
        EXPECT_EQ(harness.accessibility().find("Volume")->value,
                  std::to_string(static_cast<int>(c.expected)));
        // An assistive app's step is no drag.
        EXPECT_FALSE(edited);
    }
}

// A disabled slider keeps its AXSlider role but offers no actions, so an increment fails and
// nothing is written.
TEST_F(ControlsTest, ADisabledSliderIsASliderThatOffersNoAdjustment) {
    Counted<double> value(50);
    ViewHarness harness(slider(value.binding(), 0, 100).accessibilityLabel("Volume").disabled(),
                        sizedHarness({116, 16}));
    const AccessibilityNode tree = harness.accessibility();
    ASSERT_NE(tree.find("Volume"), nullptr);
    EXPECT_EQ(tree.find("Volume")->effectiveRole(), "AXSlider");
    EXPECT_TRUE(tree.find("Volume")->actions.empty());
    EXPECT_FALSE(harness.increment("Volume"));
    EXPECT_EQ(*value.writes, 0);
}

// ---- steppers

struct StepperCase {
    std::string name;
    double start;
    std::string arrow;
    double expected;
};

class StepperTest : public ControlsTest, public ::testing::WithParamInterface<StepperCase> {};

TEST_P(StepperTest, TheArrowsStepTheValueWithinItsBounds) {
    const StepperCase& c = GetParam();
    // A view struct holding the binding gives the stepper a body to rebuild: "Gap" over 0 to 10 in
    // steps of 4.
    State<double> value{c.start};
    struct Form {
        Binding<double> value;
        View body() const { return stepper("Gap", value, 0, 10, 4); }
    };
    ViewHarness harness(Form{value.binding()}, sizedHarness({200, 60}));
    // The arrows are clicked by their labels, "Increment" and "Decrement".
    ASSERT_TRUE(harness.click(c.arrow));
    runUntilIdle();
    EXPECT_DOUBLE_EQ(value.get(), c.expected);
}

// Traced: 2 + 4 = 6, 6 − 4 = 2, 8 + 4 = 12 clamps to 10, 3 − 4 = −1 clamps to 0, and at 10 or 0
// nothing moves.
INSTANTIATE_TEST_SUITE_P(Steppers, StepperTest,
                         ::testing::Values(StepperCase{"up", 2, "Increment", 6},
                                           StepperCase{"down", 6, "Decrement", 2},
                                           StepperCase{"upStopsAtTheBound", 8, "Increment", 10},
                                           StepperCase{"downStopsAtTheBound", 3, "Decrement", 0},
                                           StepperCase{"atTheTopCannotRise", 10, "Increment", 10},
                                           StepperCase{"atTheBottomCannotFall", 0, "Decrement", 0}),
                         [](const auto& p) { return p.param.name; });

// ---- pickers

enum class Size3 { small, medium, large };

struct PickerCase {
    std::string name;
    PickerStyle style;
    std::string click;  // an option's label
    Size3 expected;
    int expectedWrites;
};

class PickerTest : public ControlsTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(PickerTest, AClickOnAnOptionChoosesIt) {
    const PickerCase& c = GetParam();
    // Starts at medium, so the "ChosenAgain" cases click the option already chosen.
    Counted<Size3> chosen(Size3::medium);
    EnvironmentValues environment;
    environment.set(pickerStyleKey, c.style);
    ViewHarness harness(picker("Size", chosen.binding(),
                               {{Size3::small, "Small"}, {Size3::medium, "Medium"}, {Size3::large, "Large"}}),
                        sizedHarness({300, 120}, environment));
    const AccessibilityNode tree = harness.accessibility();
    // Only the current option carries the selected trait.
    EXPECT_TRUE(tree.find("Medium")->traits.contains(AccessibilityTrait::selected));
    EXPECT_FALSE(tree.find("Small")->traits.contains(AccessibilityTrait::selected));
    ASSERT_TRUE(harness.click(c.click));
    EXPECT_EQ(chosen.value(), c.expected);
    // Clicking the option already chosen writes nothing; a new choice writes once.
    EXPECT_EQ(*chosen.writes, c.expectedWrites);
}

INSTANTIATE_TEST_SUITE_P(
    Pickers, PickerTest,
    ::testing::Values(PickerCase{"segmented", PickerStyle::segmented, "Large", Size3::large, 1},
                      PickerCase{"radio", PickerStyle::radioGroup, "Small", Size3::small, 1},
                      PickerCase{"segmentedChosenAgain", PickerStyle::segmented, "Medium", Size3::medium, 0},
                      PickerCase{"radioChosenAgain", PickerStyle::radioGroup, "Medium", Size3::medium, 0}),
    [](const auto& p) { return p.param.name; });

TEST_F(ControlsTest, APopUpPickerDividesItsOptionsAndNeverChoosesADisabledOne) {
    Counted<Size3> chosen(Size3::medium);
    auto menus = std::make_shared<RecordingMenus>();
    EnvironmentValues environment;
    environment.set(menusKey, std::shared_ptr<Menus>(menus));
    // makePicker returns the Picker itself, so its dividers and disabled options can be set before
    // it is wrapped in a View.
    Picker sizes = makePicker("Size", chosen.binding(),
                              {{Size3::small, "Small"}, {Size3::large, "Large"}, {Size3::medium, "Medium"}});
    // Dividers go before option indexes 1 and 2, and index 1, "Large", is disabled, so the menu
    // reads Small, —, Large (off), —, Medium.
    sizes.dividersBefore = {1, 2};
    sizes.disabledOptions = {1};
    ViewHarness harness(View(sizes), sizedHarness({200, 60}, environment));
    ASSERT_TRUE(harness.click("Size"));
    ASSERT_TRUE(menus->open);
    std::vector<std::string> shown;
    for (const auto& item : menus->open->items) {
        shown.push_back(item->isSeparator ? "—" : item->title + (item->isEnabled ? "" : " (off)"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Small", "—", "Large (off)", "—", "Medium"}));
    // Even its action, run by hand, chooses nothing.
    menus->open->items[2]->action();
    // The menu is then dismissed with nothing chosen.
    menus->choose(std::nullopt);
    runUntilIdle();
    EXPECT_EQ(*chosen.writes, 0);
}

TEST_F(ControlsTest, APopUpPickerOpensAMenuOfItsOptionsAndChoosesWhenTheMenuCloses) {
    Counted<Size3> chosen(Size3::medium);
    auto menus = std::make_shared<RecordingMenus>();
    EnvironmentValues environment;
    environment.set(menusKey, std::shared_ptr<Menus>(menus));
    ViewHarness harness(picker("Size", chosen.binding(),
                               {{Size3::small, "Small"}, {Size3::large, "Large"}, {Size3::medium, "Medium"}}),
                        sizedHarness({200, 60}, environment));
    // A pop-up's value is the title of the current option.
    EXPECT_EQ(harness.accessibility().find("Size")->value, "Medium");
    ASSERT_TRUE(harness.click("Size"));
    ASSERT_TRUE(menus->open);
    std::vector<std::string> shown;
    for (const auto& item : menus->open->items) {
        // The current option's item has state on, shown here as a check mark.
        shown.push_back(item->title + (item->state == ControlState::on ? " ✓" : ""));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Small", "Large", "Medium ✓"}));
    // A second press while the menu is open opens nothing more.
    harness.click("Size");
    // The second click was refused by the open menu, so only one pop-up was shown and nothing was
    // chosen yet.
    EXPECT_EQ(menus->popUps, 1);
    EXPECT_EQ(*chosen.writes, 0);

    // Choosing "Large" runs its item and the completion; the binding is written once the menu
    // closes.
    menus->choose("Large");
    runUntilIdle();
    EXPECT_EQ(chosen.value(), Size3::large);
    EXPECT_EQ(harness.accessibility().find("Size")->value, "Large");

    // Dismissed: nothing changes.
    harness.click("Size");
    // A dismissal passes a null item, so the write count stays at 1.
    menus->choose(std::nullopt);
    EXPECT_EQ(*chosen.writes, 1);
}

// True when the focused view lies inside the element labelled `label`.
bool focusIsOn(ViewHarness& harness, const std::string& label) {
    // Focus counts as on an element when the focused view's frame lies wholly inside the element's
    // frame, edges included; false when either is missing.
    const std::optional<ViewNode> focused = harness.focused();
    const std::optional<ViewNode> element = harness.find(label);
    if (!focused || !element) {
        return false;
    }
    const Rect inner = focused->frame();
    const Rect outer = element->frame();
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

TEST_F(ControlsTest, WithFullKeyboardAccessTabReachesEveryControlInOrderAndSpaceActsOnIt) {
    // A world with a 1440 by 900 display; the window's content spans 300 by 300 from y 300 up, so
    // its top edge is at y 600.
    auto world = testing::WorldBuilder().display(1440, 900).build(runtime().home());
    // Its content's top-left is at (100, 600) in screen points, y up.
    std::shared_ptr<Window> window =
        world->platform().windows->makeWindow(Rect(100, 300, 300, 300), WindowStyleMask::borderless);
    const std::vector<std::pair<Size3, std::string>> sizes{
        {Size3::small, "Small"}, {Size3::medium, "Medium"}, {Size3::large, "Large"}};
    // The same form is built twice: without full keyboard access Tab finds no stop among these
    // controls, with it every enabled control is one.
    for (const bool access : {false, true}) {
        SCOPED_TRACE(access ? "Full Keyboard Access" : "without it");
        Counted<bool> on(false);
        Counted<Size3> segment(Size3::small);
        Counted<Size3> popped(Size3::small);
        Counted<Size3> radio(Size3::small);
        State<bool> expanded{false};
        // A shared int, so the button closures copied into the views update one counter; "Never"
        // adds 100, so a press on it would show.
        auto presses = std::make_shared<int>(0);
        auto menus = std::make_shared<RecordingMenus>();
        EnvironmentValues environment;
        environment.set(menusKey, std::shared_ptr<Menus>(menus));
        // The host window lets the pop-up place its menu in screen coordinates.
        environment.set(hostWindowKey, std::weak_ptr<Window>(window));
        environment.set(fullKeyboardAccessKey, access);
        ViewHarness harness(
            vstack(
                HorizontalAlignment::leading, 8,
                {toggle("Wi-Fi", on.binding()),
                 picker("Segment", segment.binding(), sizes)
                     .environment(pickerStyleKey, PickerStyle::segmented),
                 picker("Size", popped.binding(), sizes).padding(EdgeInsets{0, 10, 0, 0}),
                 button("Apply", [presses] { ++*presses; }).padding(EdgeInsets{0, 10, 0, 0}),
                 button("Never", [presses] { *presses += 100; }).disabled(),
                 picker("Radio", radio.binding(), sizes).environment(pickerStyleKey, PickerStyle::radioGroup),
                 disclosureGroup("More", expanded.binding(), text("Inside"))}),
            sizedHarness({300, 300}, environment));
        harness.tab();
        if (!access) {
            // Only what takes typing is in the loop then.
            EXPECT_FALSE(harness.focused());
            // With nothing focused, Space is not handled.
            EXPECT_FALSE(harness.key(KeyCode::space, " "));
            EXPECT_FALSE(on.value());
            EXPECT_EQ(*presses, 0);
            continue;
        }
        // Every enabled control in reading order, one stop each, round to the first; the disabled button
        // is no stop.
        for (const char* label : {"Wi-Fi", "Segment", "Size", "Apply", "Radio", "More", "Wi-Fi"}) {
            EXPECT_TRUE(focusIsOn(harness, label)) << label;
            harness.tab();
        }
        // tab(true) goes back one stop: the loop's last Tab moved on from Wi-Fi to Segment, so
        // this returns to Wi-Fi.
        harness.tab(true);
        ASSERT_TRUE(focusIsOn(harness, "Wi-Fi"));
        EXPECT_TRUE(harness.key(KeyCode::space, " "));
        EXPECT_TRUE(on.value());

        // The arrows move the segment Space chooses; they choose nothing themselves.
        harness.tab();
        // The right arrow is handled by the segmented picker but writes nothing; the following
        // Space commits Medium.
        EXPECT_TRUE(harness.key(KeyCode::rightArrow, "\xEF\x9C\x83"));
        EXPECT_EQ(*segment.writes, 0);
        harness.key(KeyCode::space, " ");
        EXPECT_EQ(segment.value(), Size3::medium);
        // Two left arrows from Medium: the first reaches Small, the second stays there.
        harness.key(KeyCode::leftArrow, "\xEF\x9C\x82");
        harness.key(KeyCode::leftArrow, "\xEF\x9C\x82");  // stays on the first
        harness.key(KeyCode::space, " ");
        EXPECT_EQ(segment.value(), Size3::small);

        // Focus moves to the "Size" pop-up, and Space opens its menu.
        harness.tab();
        EXPECT_TRUE(harness.key(KeyCode::space, " "));
        ASSERT_TRUE(menus->open);
        const Rect frame = harness.find("Size")->frame();
        // The menu opens at the pop-up's top-left in screen points: x = 100 + minX, and y = 600 −
        // minY because screen y grows upwards.
        EXPECT_EQ(menus->at, (Point{100 + frame.minX(), 600 - frame.minY()}));
        menus->choose("Large");
        runUntilIdle();
        EXPECT_EQ(popped.value(), Size3::large);

        // A button presses, and shows the focus ring around itself in the accent colour.
        harness.tab();
        // Rendered while focus is on "Apply", before Space presses it.
        const Image ringed = harness.render();
        EXPECT_TRUE(harness.key(KeyCode::space, " "));
        EXPECT_EQ(*presses, 1);
        const Rect apply = harness.find("Apply")->frame();
        // Sampled 3 points left of the button's frame at its vertical middle, where the ring is
        // drawn; its blue must exceed its red by more than 40.
        const Rgba8 ring = ringed.pixel(static_cast<int>(apply.minX()) - 3, static_cast<int>(apply.midY()));
        EXPECT_GT(ring.b, ring.r + 40) << "the blue accent's ring left of the button";

        // A radio group's arrows choose at once.
        harness.tab();
        // On a radio group the down arrow writes Medium at once, unlike the segmented picker.
        harness.key(KeyCode::downArrow, "\xEF\x9C\x81");
        EXPECT_EQ(radio.value(), Size3::medium);

        harness.tab();
        harness.key(KeyCode::space, " ");
        runUntilIdle();
        EXPECT_TRUE(expanded.get());
        // The toggle is still on: none of the later keys reached it.
        EXPECT_TRUE(on.value());  // the other keys went to the focused control only
    }
}

// A focus binding on a button: Tab and a click reach the button as Full Keyboard Access says, and the focus
// the program asks for lands on it either way.
TEST_F(ControlsTest, AFocusBindingOnAButtonLeavesTabToFullKeyboardAccessAndTheProgramsFocusLands) {
    struct Form {
        Binding<bool> focused;
        View body() const {
            return vstack(HorizontalAlignment::leading, 8,
                          {button("Bound", [] {}).focused(focused), button("Other", [] {})});
        }
    };
    for (const bool access : {false, true}) {
        SCOPED_TRACE(access ? "Full Keyboard Access" : "without it");
        // Starts unfocused; the binding is the program's focus request.
        FocusState<bool> focused{false};
        EnvironmentValues environment;
        environment.set(fullKeyboardAccessKey, access);
        ViewHarness harness(Form{focused.binding()}, sizedHarness({200, 100}, environment));
        harness.tab();
        // Tab reaches the bound button only with full keyboard access.
        EXPECT_EQ(focusIsOn(harness, "Bound"), access);
        harness.click("Other");
        harness.click("Bound");
        runUntilIdle();
        // A click focuses the button only when full keyboard access is on.
        EXPECT_EQ(focusIsOn(harness, "Bound"), access);

        harness.click("Other");
        // The program asks for focus, and it lands on "Bound" in both modes.
        focused.set(true);
        runUntilIdle();
        harness.update();
        EXPECT_TRUE(focusIsOn(harness, "Bound"));
        // Tab goes on from the button to the next stop.
        harness.tab();
        // From the bound button, Tab reaches "Other" only with full keyboard access.
        EXPECT_EQ(focusIsOn(harness, "Other"), access);
    }
}

TEST_F(ControlsTest, TabScrollsTheControlItReachesIntoSight) {
    EnvironmentValues environment;
    environment.set(fullKeyboardAccessKey, true);
    std::vector<View> rows;
    // 30 buttons at least 30 points tall each, 900 points or more in a 200-point scroll view.
    for (int i = 0; i < 30; ++i) {
        rows.push_back(button("Row " + std::to_string(i), [] {}).frame(FrameLimits{.minHeight = 30}));
    }
    ViewHarness harness(scrollView(Axes::vertical, vstack(HorizontalAlignment::leading, 0, std::move(rows))),
                        sizedHarness({200, 200}, environment));
    // From no focus, the first Tab reaches Row 0, so 20 Tabs land on Row 19.
    for (int i = 0; i < 20; ++i) {
        harness.tab();
    }
    runUntilIdle();
    ASSERT_TRUE(focusIsOn(harness, "Row 19"));
    const Rect row = harness.find("Row 19")->frame();
    // The focused row lies wholly inside the 200-point viewport.
    EXPECT_GE(row.minY(), 0);
    EXPECT_LE(row.maxY(), 200);
    // Back to the first: the list scrolls back up.
    for (int i = 0; i < 19; ++i) {
        // 19 Tabs back from Row 19 reach Row 0.
        harness.tab(true);
    }
    runUntilIdle();
    EXPECT_GE(harness.find("Row 0")->frame().minY(), 0);
}

TEST_F(ControlsTest, ADisabledPopUpPickerOpensNoMenu) {
    Counted<Size3> chosen(Size3::small);
    auto menus = std::make_shared<RecordingMenus>();
    EnvironmentValues environment;
    environment.set(menusKey, std::shared_ptr<Menus>(menus));
    ViewHarness harness(picker("Size", chosen.binding(), {{Size3::small, "Small"}}).disabled(),
                        sizedHarness({200, 60}, environment));
    harness.click("Size");
    // A disabled pop-up does not ask the menus service for a menu.
    EXPECT_EQ(menus->popUps, 0);
}

// ---- colour wells and disclosure groups

TEST_F(ControlsTest, AColourWellAsksToChangeItsColourAndShowsTheBoundOne) {
    // The colour (1, 0.5, 0, 1) reads "#FF8000FF": each channel, alpha last, as two hex digits of
    // its value times 255, with 0.5 giving 80.
    State<render::Color> colour{render::Color{1, 0.5, 0, 1}};
    int activations = 0;
    ViewHarness harness(colorWell(colour.binding(), [&] { ++activations; }).accessibilityLabel("Tint"),
                        sizedHarness({100, 40}));
    EXPECT_EQ(harness.accessibility().find("Tint")->value, "#FF8000FF");
    harness.click("Tint");
    // A click runs the activation callback once; it does not change the colour.
    EXPECT_EQ(activations, 1);
    colour.set(render::Color{0, 0, 1, 0.5});
    runUntilIdle();
    // Opaque blue at alpha 0.5 reads "#0000FF80" once the binding changes.
    EXPECT_EQ(harness.accessibility().find("Tint")->value, "#0000FF80");
    const Rect well = harness.find("Tint")->frame();
    const Image picture = harness.render();
    const Rgba8 middle = picture.pixel(static_cast<int>(well.midX()), static_cast<int>(well.midY()));
    // The well's middle pixel now shows the bound blue more than red.
    EXPECT_GT(middle.b, middle.r);
}

TEST_F(ControlsTest, ADisclosureGroupShowsItsContentOnlyWhileExpanded) {
    State<bool> expanded{false};
    ViewHarness harness(disclosureGroup("Advanced", expanded.binding(), text("Hidden items")),
                        sizedHarness({200, 100}));
    EXPECT_FALSE(harness.findText("Hidden items"));
    // A collapsed group reports the value "collapsed" and its content is absent from the graph.
    EXPECT_EQ(harness.accessibility().find("Advanced")->value, "collapsed");
    harness.click("Advanced");
    runUntilIdle();
    EXPECT_TRUE(expanded.get());
    const std::optional<ViewNode> content = harness.findText("Hidden items");
    ASSERT_TRUE(content);
    // Indented under the row.
    EXPECT_GE(content->frame().minX(), harness.find("Advanced")->frame().minX() + DisclosureGroup::kIndent);
    harness.click("Advanced");
    runUntilIdle();
    // A second click collapses the group and the content leaves the graph again.
    EXPECT_FALSE(harness.findText("Hidden items"));
}

}  // namespace controls_test
}  // namespace
}  // namespace ombrix::ui
