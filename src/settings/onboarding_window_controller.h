// OnboardingWindowController: the onboarding window, shown at launch until onboarding is completed and
// on a reopen while it is not. It owns the one window (520 x 420 points, titled and closable only,
// centred; Command-W closes it) and builds a fresh `OnboardingModel` each time it shows the window while
// the window is not on screen; a show while it is on screen only brings it forward, keeping the model and
// its step.
//
// A close stops the model (which records completion when the last page shows) and drops it; the
// window's content goes at the next turn of the main loop, unless a show came first. The model's
// callbacks and the content clean-up hold the controller weakly.
//
// The pages draw in the system's appearance (light or dark, its contrast, Reduce Motion and accent
// colour) and follow its changes while the window is open.
//
// Main thread. One per program, made by the program's entry and kept for the life of the process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appearance.h"
#include "platform/application.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"
#include "settings/agent_window.h"
#include "settings/launch_at_login.h"
#include "settings/onboarding_model.h"
#include "settings/onboarding_steps.h"
#include "settings/settings_outside.h"
#include "ui/appearance_environment.h"
#include "ui/hosting_view.h"

namespace ombrix {

class OnboardingWindowController : public std::enable_shared_from_this<OnboardingWindowController> {
public:
    // The defaults key of the onboarding version the person completed (0 when absent).
    static constexpr const char* kCompletedVersionKey = OnboardingModel::kCompletedVersionKey;
    // The onboarding version of this program: a stored version below it has not been completed.
    static constexpr int kCurrentVersion = static_cast<int>(OnboardingModel::kCompletedVersion);
    static constexpr uint64_t kStyleMask = WindowStyleMask::titled | WindowStyleMask::closable;

    struct Services {
        std::shared_ptr<Windows> windows;
        std::shared_ptr<Application> application;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<LaunchAtLogin> launchAtLogin;
        // The permission state, the install location and the window's Edit shortcuts.
        std::shared_ptr<SettingsOutside> outside;
        // May be none: the pages keep the hosting options' environment.
        std::shared_ptr<Appearance> appearance;
        ui::HostingView::Options hosting;
        OnboardingPageContext pages;
        std::function<Task<std::optional<std::string>>()> moveToApplications;
        std::function<std::shared_ptr<OnboardingAppList>()> makeAppList;
    };

    // Without services the controller only counts the showings (a program without windows).
    static std::shared_ptr<OnboardingWindowController> make(std::optional<Services> services = std::nullopt);
    OnboardingWindowController(const OnboardingWindowController&) = delete;
    OnboardingWindowController& operator=(const OnboardingWindowController&) = delete;

    void show();
    int timesShown() const { return timesShown_; }

    // The model of the current showing; none while the window is closed.
    const std::shared_ptr<OnboardingModel>& model() const { return model_; }
    // The window, made on first use; none without services.
    std::shared_ptr<Window> window();
    bool hasContent() const { return hosting_ != nullptr; }

    // ---- the window's delegate
    void windowDidBecomeKey();
    void windowWillClose();

private:
    explicit OnboardingWindowController(std::optional<Services> services);
    void makeWindow();
    void bringForward();

    std::optional<Services> services_;
    std::unique_ptr<AgentWindow> window_;
    std::unique_ptr<ui::AppearanceEnvironment> appearance_;
    std::unique_ptr<ui::HostingView> hosting_;
    std::shared_ptr<OnboardingModel> model_;
    Subscription appearanceChanged_;
    Subscription becameKey_;
    Subscription willClose_;
    int timesShown_ = 0;
};

}  // namespace ombrix
