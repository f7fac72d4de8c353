// The building blocks of the onboarding window's pages: the common page layout, a page icon from a
// symbol, a boxed note, a status line with a tinted symbol, and the footer's step dots. Values; main
// thread, like every view.
#pragma once

#include <string>
#include <vector>

#include "render/color.h"
#include "settings/onboarding_model.h"
#include "ui/view.h"

namespace ombrix {

// The colours of a permission that is on, and of a problem.
inline constexpr render::Color kOnboardingGreen{0.204, 0.780, 0.349, 1};
inline constexpr render::Color kOnboardingOrange{1.0, 0.584, 0.0, 1};

// An icon, a title and the content, centred on the page.
struct OnboardingPage {
    static constexpr double kSpacing = 12;
    static constexpr double kHorizontalMargin = 40;
    static constexpr double kVerticalMargin = 16;

    std::string title;
    ui::View icon;
    std::vector<ui::View> content;

    ui::View body() const;
};

struct OnboardingSymbol {
    static constexpr double kPointSize = 40;
    static constexpr double kSide = 56;

    std::string systemName;

    ui::View body() const;
};

struct OnboardingNote {
    static constexpr double kSpacing = 8;
    static constexpr double kMargin = 12;
    static constexpr double kCornerRadius = 10;
    static constexpr double kBackgroundOpacity = 0.08;

    std::string systemImage;
    ui::View content;

    ui::View body() const;
};

struct OnboardingStatusLine {
    std::string systemImage;
    render::Color tint;
    std::string text;

    ui::View body() const;
};

// One dot per step, the current one in the accent colour; one accessibility element "Step 2 of 4".
struct OnboardingStepDots {
    static constexpr double kSpacing = 8;
    static constexpr double kSide = 7;
    static constexpr double kOtherOpacity = 0.35;

    std::vector<OnboardingModel::Step> steps;
    OnboardingModel::Step current = OnboardingModel::Step::welcome;

    // "Step %lld of %lld", counted from 1 (1 when the current step is not among the steps).
    std::string accessibilityLabel() const;
    ui::View body() const;
};

}  // namespace ombrix
