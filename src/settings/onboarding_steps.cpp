/*
 * Builds the walkthrough's page views from the model and the application's services. Each step
 * view's body reads the model's observable state, such as the step, the move progress, the
 * permissions, the launch-at-login status and the errors, and picks which rows to show. The views
 * fill OnboardingPage, or on the last page their own column, and their buttons call back into the
 * model or the permission requests. onboardingActionButton gives a page's button the Return key
 * and the prominent style while its step is not yet satisfied.
 */
#include "settings/onboarding_steps.h"

#include <vector>

#include "runtime/string_catalog.h"
#include "settings/hiding_texts.h"
#include "settings/menu_bar_symbol_picker.h"
#include "settings/onboarding_page.h"
#include "shortcuts/key_names.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/image_view.h"
#include "ui/key_press.h"
#include "ui/primitives.h"
#include "ui/proposed_size.h"
#include "ui/shape_style.h"
#include "ui/spinner.h"
#include "ui/toggle.h"

namespace ombrix {

namespace {

// Centred text that wraps without a line limit, used for each page's explanations.
ui::View centred(std::string text) {
    return ui::text(std::move(text))
        .lineLimit(std::nullopt)
        .multilineTextAlignment(ui::TextAlignment::center);
}

ui::View calloutSecondary(std::string text) {
    return centred(std::move(text)).font(ui::TextStyle::callout).foregroundStyle(ui::ShapeStyle::secondary());
}

// The symbol lines up with the first line of the wrapped title.
ui::View symbolLabel(const std::string& symbolName, std::string title) {
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                      {ui::symbol(symbolName), ui::text(std::move(title)).lineLimit(std::nullopt)});
}

}  // namespace

// With takesReturn, the button becomes the default action, so Return presses it and it is drawn
// prominent. The model's stepIsSatisfied decides this, so the page's button and the footer's
// button do not both take Return.
ui::View onboardingActionButton(const std::string& title, bool takesReturn, std::function<void()> action) {
    ui::View button = ui::button(title, std::move(action));
    if (takesReturn) {
        button = button.keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                     .environment(ui::buttonStyleKey, ui::ButtonStyle::borderedProminent);
    }
    return button;
}

std::string WelcomeStepView::note() const {
    const std::string shortcut = showAllShortcutText(*services->keyboardLayouts);
    // The restriction-service text is checked first, then direct moves, and otherwise the general
    // text is used; every variant names the show-all shortcut.
    if (services->flags.usesRestrictionService()) {
        return localized(
            "macOS hides all icons of an app together. While icons are hidden, the Globe+N shortcut for "
            "Notification Center doesn't work. Press %@ any time to show everything. Hiding then stays "
            "paused until you resume it.",
            {shortcut});
    }
    if (usesDirectMoves(services->flags, *services->screens)) {
        return localized(
            "Ombrix hides all icons of an app together and moves them straight out of view. Press %@ any "
            "time to show everything. Hiding then stays paused until you resume it. Meanwhile, hold ⌘ and "
            "drag icons across the ‖ mark to choose what hides: icons left of it are hidden when you "
            "resume.",
            {shortcut});
    }
    return localized(
        "Ombrix hides all icons of an app together. When you hide or show an app, the hidden icons may "
        "appear for a moment while Ombrix moves its icons. Press %@ any time to show everything. Hiding "
        "then stays paused until you resume it. Meanwhile, hold ⌘ and drag icons across the ‖ mark to "
        "choose what hides: icons left of it are hidden when you resume.",
        {shortcut});
}

// Read at each build, so the welcome text names the picture chosen now; without a reader the
// default symbol is used.
MenuBarSymbol WelcomeStepView::chevronSymbol() const {
    // The person may have chosen another picture before the walkthrough showed again.
    return services->chevronSymbol ? services->chevronSymbol() : kDefaultMenuBarSymbol;
}

ui::View WelcomeStepView::body() const {
    ui::View icon =
        ui::image(services->appIcon).resizable().frame(kAppIconSide, kAppIconSide).accessibilityHidden();
    return OnboardingPage{
        localized("Welcome to Ombrix"),
        icon,
        {centred(localized("Choose menu bar apps to hide. Their icons move to a small panel under Ombrix’s "
                           "“%@” icon in the menu bar, like the hidden-icons tray in Windows.",
                           {menuBarSymbolDisplayName(chevronSymbol())})),
         ui::View(OnboardingNote{"info.circle", ui::text(note())}).padding(ui::Edges::top, kNoteMargin)},
    };
}

ui::View LocationStepView::body() const {
    std::vector<ui::View> content;
    // The location problem, when there is one, comes first on the page.
    if (const std::optional<std::string>& problem = model->locationProblem()) {
        content.push_back(centred(*problem));
    }
    content.push_back(calloutSecondary(
        localized("macOS keeps Ombrix's own icon visible only when it runs from Applications. From anywhere "
                  "else, the chevron would disappear together with the icons it hides.")));

    const bool moving = model->isMoving();
    std::vector<ui::View> row{
        onboardingActionButton(localized("Move to Applications"), !model->stepIsSatisfied(), [model = model] {
            model->moveToApplications();
        }).disabled(moving || model->canHide())};
    // A spinner labelled "Moving" sits beside the button while a move runs.
    if (moving) {
        row.push_back(ui::Spinner{ui::Spinner::kSmallSide, localized("Moving")});
    }
    content.push_back(ui::hstack(ui::VerticalAlignment::center, kRowSpacing, std::move(row))
                          .padding(ui::Edges::top, kRowMargin));

    // A move failure replaces the explanation caption instead of adding below it.
    if (const std::optional<std::string>& error = model->moveError()) {
        content.push_back(OnboardingStatusLine{"exclamationmark.triangle.fill", kOnboardingOrange, *error});
    } else {
        content.push_back(centred(services->moveExplanation)
                              .font(ui::TextStyle::caption)
                              .foregroundStyle(ui::ShapeStyle::secondary()));
    }
    return OnboardingPage{localized("Move to Applications"), OnboardingSymbol{"folder"}, std::move(content)};
}

ui::View AccessibilityStepView::body() const {
    // The sentence mentions moving icons only when the separator mechanism is in use.
    std::vector<ui::View> content{centred(
        services->flags.usesSeparatorMechanism()
            ? localized("Ombrix needs Accessibility access to find menu bar icons, move them and open them "
                        "from the panel.")
            : localized("Ombrix needs Accessibility access to find menu bar icons and open them from the "
                        "panel."))};
    // Once access is trusted, the button, the instructions and the waiting line give way to one
    // green status line.
    if (model->permissions()->isAccessibilityTrusted()) {
        content.push_back(ui::View(OnboardingStatusLine{"checkmark.circle.fill", kOnboardingGreen,
                                                        localized("Accessibility access is on.")})
                              .padding(ui::Edges::top, kMargin));
    } else {
        content.push_back(onboardingActionButton(localized("Open System Settings"), !model->stepIsSatisfied(),
                                                 [permissions = model->permissions()] {
                                                     startAccessibilityRequest(permissions);
                                                 })
                              .padding(ui::Edges::top, kMargin));
        content.push_back(
            calloutSecondary(localized("Turn on “%@” in Privacy & Security › Accessibility. If it is already "
                                       "on, turn it off and on again.",
                                       {services->appName})));
        content.push_back(
            ui::hstack(ui::VerticalAlignment::center, kWaitingSpacing,
                       {ui::spinner(ui::Spinner::kSmallSide), ui::text(localized("Waiting for access…"))})
                .font(ui::TextStyle::callout)
                .foregroundStyle(ui::ShapeStyle::secondary())
                .accessibilityElement(ui::AccessibilityChildBehavior::combine));
    }
    return OnboardingPage{localized("Allow Accessibility Access"), OnboardingSymbol{"accessibility"},
                          std::move(content)};
}

ui::View ScreenRecordingStepView::body() const {
    std::vector<ui::View> content{centred(localized(
        "Screen Recording access lets the panel show the real menu bar icons instead of app icons. This is "
        "optional."))};
    // A granted permission shows the green status line instead of the request.
    if (model->permissions()->isScreenCaptureGranted()) {
        content.push_back(ui::View(OnboardingStatusLine{"checkmark.circle.fill", kOnboardingGreen,
                                                        localized("Screen Recording access is on.")})
                              .padding(ui::Edges::top, kMargin));
    } else {
        // In this branch stepIsSatisfied is false, so Allow takes Return.
        content.push_back(onboardingActionButton(localized("Allow"), !model->stepIsSatisfied(),
                                                 [permissions = model->permissions()] {
                                                     startScreenCaptureRequest(permissions);
                                                 })
                              .padding(ui::Edges::top, kMargin));
        content.push_back(calloutSecondary(
            localized("Ombrix only captures the menu bar. macOS may ask you to reopen Ombrix after you allow "
                      "it. Setup continues where you left off.")));
    }
    return OnboardingPage{localized("Show Real Icons"), OnboardingSymbol{"rectangle.dashed.badge.record"},
                          std::move(content)};
}

// Without a panel-shortcut reader, the line names the standard panel combo.
std::string ChooseAppsStepView::shortcutsLine() const {
    const KeyCombo panel = services->panelShortcut ? services->panelShortcut() : standardPanelCombo;
    return localized(
        "%@ opens the panel, %@ shows every icon.",
        {shortcutText(panel, *services->keyboardLayouts), showAllShortcutText(*services->keyboardLayouts)});
}

ui::View ChooseAppsStepView::body() const {
    // Lets the app list take all the space left between the header and the rows below it.
    ui::FrameLimits filling;
    filling.maxWidth = ui::kInfinity;
    filling.maxHeight = ui::kInfinity;

    std::vector<ui::View> rows{
        ui::vstack(ui::HorizontalAlignment::leading, kHeaderSpacing,
                   {ui::text(localized("Choose Apps to Hide"))
                        .font(ui::Font(ui::TextStyle::title2).weight(render::FontWeight::semibold))
                        .accessibilityAddTraits(ui::AccessibilityTrait::header),
                    ui::text(localized("Turn off “Show in menu bar” for the apps you want in the panel. You "
                                       "can change this later in Settings."))
                        .lineLimit(std::nullopt)
                        .foregroundStyle(ui::ShapeStyle::secondary())}),
        (model->appList() ? model->appList()->view() : ui::color(ui::ShapeStyle::clear())).frame(filling),
        ui::vstack(ui::HorizontalAlignment::leading, kHeaderSpacing,
                   {symbolLabel("hand.point.up.left", localized("Hold ⌘ and drag the chevron to move it.")),
                    symbolLabel("keyboard", shortcutsLine())})
            .font(ui::TextStyle::callout)
            .foregroundStyle(ui::ShapeStyle::secondary()),
        ui::toggle(localized("Launch Ombrix at login"),
                   ui::Binding<bool>([model = model] { return model->launchesAtLogin(); },
                                     [model = model](bool enabled) { model->setLaunchAtLogin(enabled); }))
            .environment(ui::toggleStyleKey, ui::ToggleStyle::checkbox),
    };
    const std::shared_ptr<LaunchAtLogin>& login = model->launchAtLogin();
    // The approval row appears only while the login item waits for approval, and its button opens
    // the login items settings.
    if (login && login->serviceStatus() == LoginItemStatus::requiresApproval) {
        rows.push_back(
            ui::hstack(ui::VerticalAlignment::center, kApprovalSpacing,
                       {ui::text(login->statusText())
                            .lineLimit(std::nullopt)
                            .font(ui::TextStyle::callout)
                            .foregroundStyle(ui::ShapeStyle::secondary()),
                        ui::button(localized("Open Login Items Settings…"), [items = services->loginItems] {
                            items->openLoginItemsSettings();
                        }).font(ui::TextStyle::callout)}));
    }
    // The latest launch-at-login failure shows last, in orange.
    if (const std::optional<std::string>& error = model->launchAtLoginError()) {
        rows.push_back(OnboardingStatusLine{"exclamationmark.triangle.fill", kOnboardingOrange, *error});
    }
    // This page brings its own margins because it does not use the centred OnboardingPage layout.
    return ui::vstack(ui::HorizontalAlignment::leading, kSpacing, std::move(rows))
        .padding(ui::EdgeInsets{kTopMargin, kHorizontalMargin, kBottomMargin, kHorizontalMargin});
}

}  // namespace ombrix
