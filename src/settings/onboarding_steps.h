// The onboarding window's five pages, one per step: Welcome, Move to Applications, Accessibility,
// Screen Recording and Choose Apps to Hide. Each page reads the model and what the Mac is like (its macOS,
// its screens, its keyboard layout) while it draws, so it follows a granted permission or a second
// screen the next time it draws. A page's own action button takes Return while its step is not yet
// satisfied; the footer's main button takes it otherwise. Values; main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/preference_choices.h"
#include "menubar/os_version_flags.h"
#include "platform/keyboard_layouts.h"
#include "platform/login_items.h"
#include "platform/screens.h"
#include "runtime/image.h"
#include "settings/onboarding_model.h"
#include "shortcuts/key_combo.h"
#include "ui/view.h"

namespace ombrix {

// What the pages show besides the model, fixed for a showing of the window.
struct OnboardingPageServices {
    OSVersionFlags flags;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<KeyboardLayouts> keyboardLayouts;
    std::shared_ptr<LoginItems> loginItems;
    // The application's icon and the name the person knows it by.
    Image appIcon;
    std::string appName;
    // The sentence under "Move to Applications".
    std::string moveExplanation;
    // The panel shortcut in force; read while the last page draws.
    std::function<KeyCombo()> panelShortcut;
    // The chevron's picture the person chose; read while the welcome page draws. Unset: the default one.
    std::function<MenuBarSymbol()> chevronSymbol;
};

using OnboardingPageContext = std::shared_ptr<const OnboardingPageServices>;

struct WelcomeStepView {
    static constexpr double kAppIconSide = 72;
    static constexpr double kNoteMargin = 6;

    OnboardingPageContext services;

    // The note for this Mac: it depends on how hiding works and, on macOS 15, on the screens.
    std::string note() const;
    // The picture the chevron shows, which the page names: the person looks for that one in the bar.
    MenuBarSymbol chevronSymbol() const;
    ui::View body() const;
};

struct LocationStepView {
    static constexpr double kRowSpacing = 8;
    static constexpr double kRowMargin = 4;

    std::shared_ptr<OnboardingModel> model;
    OnboardingPageContext services;

    ui::View body() const;
};

struct AccessibilityStepView {
    static constexpr double kMargin = 4;
    static constexpr double kWaitingSpacing = 6;

    std::shared_ptr<OnboardingModel> model;
    OnboardingPageContext services;

    ui::View body() const;
};

struct ScreenRecordingStepView {
    static constexpr double kMargin = 4;

    std::shared_ptr<OnboardingModel> model;

    ui::View body() const;
};

struct ChooseAppsStepView {
    static constexpr double kSpacing = 10;
    static constexpr double kHeaderSpacing = 4;
    static constexpr double kHorizontalMargin = 24;
    static constexpr double kTopMargin = 18;
    static constexpr double kBottomMargin = 12;
    static constexpr double kApprovalSpacing = 8;

    std::shared_ptr<OnboardingModel> model;
    OnboardingPageContext services;

    // "⌃⌥⌘D opens the panel, ⌃⌥⌘H shows every icon." with the shortcuts in force.
    std::string shortcutsLine() const;
    ui::View body() const;
};

// A page's own action: it takes Return while its step is not satisfied.
ui::View onboardingActionButton(const std::string& title, bool takesReturn, std::function<void()> action);

}  // namespace ombrix
