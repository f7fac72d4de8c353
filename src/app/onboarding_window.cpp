/*
 * Builds the onboarding window's controller from the platform and what the application hands over.
 * The page services are computed once here and shared by every page: the app's icon and display
 * name, the panel shortcut and chevron lookups, and the move explanation for where the bundle sits
 * right now. The controller also gets the platform's window, menu, pasteboard and input services,
 * plus two closures it calls later. Moving into Applications and making the app list run only when
 * a page invokes them.
 */
#include "app/onboarding_window.h"

#include "app/watchdog_trace_file.h"
#include "menubar/install_location.h"
#include "menubar/program_context.h"
#include "settings/menubar-items/app_hiding_list_views.h"
#include "settings/move_and_relaunch.h"

namespace ombrix {

namespace {

// The walkthrough's list of apps to hide: a list model of its own, shown compact.
class CompactAppList final : public OnboardingAppList {
public:
    explicit CompactAppList(std::shared_ptr<AppHidingListModel> model) : model_(std::move(model)) {}
    ui::View view() const override { return AppHidingList{model_, true}; }

private:
    std::shared_ptr<AppHidingListModel> model_;
};

}  // namespace

std::shared_ptr<OnboardingWindowController> makeOnboardingWindow(OnboardingWindowInputs inputs) {
    const Platform& platform = inputs.platform;
    const BundleInfo mainBundle = platform.bundles->mainBundle();
    // The install location is classified once, when the window is made. The move explanation
    // therefore describes where the bundle was at that moment, not where it is when the page
    // shows.
    auto pages = std::make_shared<OnboardingPageServices>(OnboardingPageServices{
        .flags = inputs.flags,
        .screens = platform.screens,
        .keyboardLayouts = platform.keyboardLayouts,
        .loginItems = platform.loginItems,
        .appIcon = platform.workspace->iconForFile(mainBundle.bundlePath),
        .appName = bundleDisplayName(mainBundle),
        .moveExplanation = MoveAndRelaunch::explanationText(
            classifyInstallLocation(mainBundle.bundlePath, *platform.fileSystem)),
        .panelShortcut = std::move(inputs.panelShortcut),
        .chevronSymbol = std::move(inputs.chevronSymbol),
    });
    OnboardingWindowController::Services services;
    services.windows = platform.windows;
    services.application = platform.application;
    services.defaults = platform.standardDefaults;
    services.launchAtLogin = inputs.launchAtLogin;
    // This copy has to come before the capture below moves `inputs.outside` away. In the other
    // order, `services.outside` would be a null pointer.
    services.outside = inputs.outside;
    services.appearance = platform.appearance;
    services.hosting.windows = platform.windows;
    services.hosting.menus = platform.menus;
    services.hosting.pasteboard = platform.pasteboard;
    services.hosting.inputMethod = platform.inputMethod;
    // The window's views draw with the symbols for as long as it lives.
    services.hosting.symbols = inputs.symbols.get();
    services.pages = std::move(pages);
    services.moveToApplications =
        [move = MoveAndRelaunch::Services{platform, inputs.launchAtLogin, std::move(inputs.outside)}] {
            return MoveAndRelaunch::perform(move);
        };
    services.makeAppList = [makeModel =
                                std::move(inputs.makeAppListModel)]() -> std::shared_ptr<OnboardingAppList> {
        // An absent factory and a factory that returns null both end in null rather than an empty
        // list.
        std::shared_ptr<AppHidingListModel> model = makeModel ? makeModel() : nullptr;
        return model ? std::make_shared<CompactAppList>(std::move(model)) : nullptr;
    };
    return OnboardingWindowController::make(std::move(services));
}

}  // namespace ombrix
