// Tooltips: shown once the pointer has rested over a view for the delay, on the virtual clock, and gone
// when it leaves.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/custom_view.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/tooltip_presenter.h"
#include "ui/view_harness.h"
#include "ui/view_representable.h"

namespace ombrix::ui {
namespace {
namespace tooltip_test {

class TooltipTest : public testing::RuntimeTest {
protected:
    // 200 by 40 at scale 1, so the two 100-wide boxes meet at x = 100.
    static ViewHarness::Options sized() {
        ViewHarness::Options options;
        options.size = {200, 40};
        options.scale = 1;
        return options;
    }
    // Two boxes side by side, each 100 wide, with their own help.
    static View boxes() {
        return hstack(VerticalAlignment::center, 0.0,
                      {color(render::Color::white()).frame(100, 40).help("Left box"),
                       color(render::Color::black()).frame(100, 40).help("Right box")});
    }
};

TEST_F(TooltipTest, ATooltipShowsAfterThePointerRestsAndGoesWhenItLeaves) {
    ViewHarness harness(boxes(), sized());
    // One millisecond short of kTooltipDelay nothing shows, and the last millisecond brings it;
    // leaving hides it at once, with no time advanced.
    harness.hover({50, 20});
    advance(kTooltipDelay - milliseconds(1));
    EXPECT_EQ(harness.tooltip(), std::nullopt);
    advance(milliseconds(1));
    EXPECT_EQ(harness.tooltip(), "Left box");
    harness.hoverOut();
    EXPECT_EQ(harness.tooltip(), std::nullopt);
}

TEST_F(TooltipTest, MovingToAnotherViewStartsItsOwnDelay) {
    ViewHarness harness(boxes(), sized());
    // Half a delay over the left box, then half over the right: together they reach the delay, but
    // neither box has had it all.
    harness.hover({50, 20});
    advance(kTooltipDelay / 2);
    harness.hover({150, 20});
    advance(kTooltipDelay / 2);
    // The left box's delay was cut short; the right one's has not run out.
    EXPECT_EQ(harness.tooltip(), std::nullopt);
    advance(kTooltipDelay / 2);
    EXPECT_EQ(harness.tooltip(), "Right box");
}

TEST_F(TooltipTest, AClickCancelsATooltipOnItsWayAndHidesAShownOne) {
    const struct {
        const char* what;
        Duration restBeforeClick;
    } cases[] = {
        {"on its way", kTooltipDelay / 2},
        {"shown", kTooltipDelay},
    };
    // Each case builds its own harness; the first clicks halfway through the delay, the second
    // just as it ends.
    for (const auto& c : cases) {
        ViewHarness harness(boxes(), sized());
        harness.hover({50, 20});
        advance(c.restBeforeClick);
        harness.pointerDown({50, 20});
        EXPECT_EQ(harness.tooltip(), std::nullopt) << c.what;
        // Resting on after the click brings nothing back.
        advance(kTooltipDelay * 2);
        // Two full delays of rest with the pointer still in place show nothing, so the click does
        // not restart the wait.
        EXPECT_EQ(harness.tooltip(), std::nullopt) << c.what;
    }
}

TEST_F(TooltipTest, AViewThatGoesTakesItsTooltipAlong) {
    State<bool> shown{true};
    struct Host {
        Binding<bool> shown;
        View body() const {
            return when(shown.get(), color(render::Color::white()).frame(100, 40).help("Box"));
        }
    };
    ViewHarness harness(Host{shown.binding()}, sized());
    harness.hover({100, 20});
    advance(kTooltipDelay);
    EXPECT_EQ(harness.tooltip(), "Box");
    // Removing the view, once the runtime is idle, withdraws a tooltip that was already showing.
    shown.set(false);
    runUntilIdle();
    EXPECT_EQ(harness.tooltip(), std::nullopt);
}

TEST_F(TooltipTest, ACustomViewsTooltipTakesTheViewsAppearance) {
    // The three appearances include none at all, and tooltipAppearance must echo each one, nullopt
    // included; every pass makes a fresh view and harness.
    for (const std::optional<ColorScheme> appearance :
         {std::optional<ColorScheme>(), std::optional(ColorScheme::light),
          std::optional(ColorScheme::dark)}) {
        auto view = std::make_shared<CustomView>();
        view->setToolTip("Add an app");
        view->setAppearance(appearance);
        ViewHarness harness(customView(view).frame(100, 40), sized());
        harness.hover({50, 20});
        advance(kTooltipDelay);
        EXPECT_EQ(harness.tooltip(), "Add an app");
        EXPECT_EQ(harness.tooltipAppearance(), appearance);
        harness.hoverOut();
        EXPECT_EQ(harness.tooltip(), std::nullopt);
    }
}

TEST_F(TooltipTest, ACustomViewWithoutATooltipShowsNone) {
    // A custom view that never had setToolTip called shows nothing after the full delay.
    auto view = std::make_shared<CustomView>();
    ViewHarness harness(customView(view).frame(100, 40), sized());
    harness.hover({50, 20});
    advance(kTooltipDelay);
    EXPECT_EQ(harness.tooltip(), std::nullopt);
}

}  // namespace tooltip_test
}  // namespace
}  // namespace ombrix::ui
