// OnboardingView: the onboarding window's content, 520 x 420 points whatever the page holds: the page of
// the step on screen over a divider and the footer (the step dots, centred, with Back on the left from
// the second step on and the main button on the right). The main button says "Continue", "Skip" or
// "Done", is disabled while the step blocks, and takes Return only once the step is satisfied. Changes
// of the step cross-fade over 0.18 s. A value over the model; main thread.
#pragma once

#include <memory>

#include "runtime/geometry.h"
#include "settings/onboarding_model.h"
#include "settings/onboarding_steps.h"
#include "ui/view.h"

namespace ombrix {

struct OnboardingView {
    static constexpr Size kSize{520, 420};
    static constexpr double kFooterHorizontalMargin = 20;
    static constexpr double kFooterVerticalMargin = 14;
    static constexpr double kButtonMinWidth = 64;
    static constexpr double kStepAnimationSeconds = 0.18;

    std::shared_ptr<OnboardingModel> model;
    OnboardingPageContext services;

    ui::View body() const;

private:
    ui::View page() const;
    ui::View footer() const;
};

}  // namespace ombrix
