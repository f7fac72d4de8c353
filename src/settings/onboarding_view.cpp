/*
 * Builds the onboarding window's content again from the model on every draw. page() picks the page
 * for model->step(), footer() overlays Back, a spacer and the main button on the centred step
 * dots, and body() stacks the page, a divider and the footer. Since every part reads the model at
 * draw time, the main button's disabled state, its title and whether it takes Return follow the
 * model as it changes. The page's id comes from the step, so a step change swaps the whole page
 * with a cross-fade.
 */
#include "settings/onboarding_view.h"

#include <vector>

#include "runtime/string_catalog.h"
#include "settings/onboarding_page.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/primitives.h"
#include "ui/proposed_size.h"

namespace ombrix {

namespace {

// Gives every footer button at least kButtonMinWidth (64 points) of width, so a short title such
// as Back still makes a button of usable size.
ui::View buttonLabel(std::string title) {
    ui::FrameLimits limits;
    limits.minWidth = OnboardingView::kButtonMinWidth;
    return ui::text(std::move(title)).frame(limits);
}

}  // namespace

ui::View OnboardingView::page() const {
    switch (model->step()) {
        case OnboardingModel::Step::welcome:
            return WelcomeStepView{services};
        case OnboardingModel::Step::location:
            return LocationStepView{model, services};
        case OnboardingModel::Step::accessibility:
            return AccessibilityStepView{model, services};
        case OnboardingModel::Step::screenRecording:
            return ScreenRecordingStepView{model};
        case OnboardingModel::Step::chooseApps:
            return ChooseAppsStepView{model, services};
    }
    // Reached only for a step value the switch does not list; an empty page keeps the window
    // drawable.
    return ui::emptyView();
}

ui::View OnboardingView::footer() const {
    const OnboardingModel::Step step = model->step();
    // Only two steps block: Location while the model cannot hide from where the app is, and
    // Accessibility until the permission is trusted. The main button stays on screen and is only
    // disabled.
    const bool blocked =
        (step == OnboardingModel::Step::location && !model->canHide()) ||
        (step == OnboardingModel::Step::accessibility && !model->permissions()->isAccessibilityTrusted());
    std::vector<ui::View> buttons;
    // Back appears from the second step on; a step with no index counts as 0, so it gets no Back.
    if (model->stepIndex().value_or(0) > 0) {
        buttons.push_back(ui::button(buttonLabel(localized("Back")), [model = model] { model->goBack(); }));
    }
    buttons.push_back(ui::spacer());
    ui::View main = ui::button(buttonLabel(model->primaryButtonTitle()), [model = model] {
                        model->advance();
                    }).disabled(blocked);
    // The main button takes Return, with the prominent style, only once the step is satisfied;
    // until then the page's own action button takes Return.
    if (model->stepIsSatisfied()) {
        main = main.keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                   .environment(ui::buttonStyleKey, ui::ButtonStyle::borderedProminent);
    }
    buttons.push_back(main);
    // The dots fill the footer's width and stay centred, and the buttons sit in an overlay above
    // them, so adding or removing Back does not move the dots.
    return ui::View(OnboardingStepDots{model->steps(), step})
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})
        .overlay(ui::hstack(ui::VerticalAlignment::center, std::nullopt, std::move(buttons)))
        .padding(ui::Edges::horizontal, kFooterHorizontalMargin)
        .padding(ui::Edges::vertical, kFooterVerticalMargin);
}

ui::View OnboardingView::body() const {
    const OnboardingModel::Step step = model->step();
    ui::FrameLimits filling;
    filling.maxWidth = ui::kInfinity;
    filling.maxHeight = ui::kInfinity;
    // The step-based id makes each step a new view, so the opacity transition fades the old page
    // out and the new one in. The animation is keyed on step, so it runs only when the step
    // changes. The fixed frame keeps the content at 520 x 420 points whatever the page holds.
    return ui::vstack(ui::HorizontalAlignment::center, 0,
                      {page()
                           .frame(filling)
                           .id(ui::ViewId(static_cast<int64_t>(step)))
                           .transition(ui::Transition::opacity),
                       ui::divider(), footer()})
        .animation(ui::Animation::easeInOut(kStepAnimationSeconds), step)
        .frame(kSize.width, kSize.height);
}

}  // namespace ombrix
