// OnboardingModel: the first-run walkthrough the onboarding window shows. It decides which steps exist
// (the move to Applications only where the running copy cannot hide), where an interrupted walkthrough
// resumes at the next showing, when the person may go on, what the footer's main button says and when
// the walkthrough counts as completed; and it carries out the pages' actions: the move to Applications,
// the launch-at-login choice, and the watch of the Accessibility permission that brings the window
// forward once the person grants it in System Settings.
//
// Main thread. One model per showing of the window: the window controller makes it, `start`s it once the
// window shows it and drops it when the window closes. Construction reads but writes nothing; every later
// change of the step is stored under "ox.onboarding.step", so a close on any step before the last resumes
// there. Completion writes 1 under "ox.onboarding.completedVersion" and removes the step.
//
// The permission poll runs once a second on the monotonic clock, only while the model is started and
// shows the Accessibility or the Screen Recording step; at most one poll exists. The poll and the move
// hold the model weakly: the poll ends once the model is gone, a move's outcome is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/observation.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"
#include "settings/launch_at_login.h"
#include "settings/settings_permissions.h"
#include "ui/view.h"

namespace ombrix {

// The compact list of apps to hide on the walkthrough's last page, made by the application over its
// object graph; it keeps itself current while it lives.
class OnboardingAppList {
public:
    virtual ~OnboardingAppList() = default;
    virtual ui::View view() const = 0;
};

class OnboardingModel : public std::enable_shared_from_this<OnboardingModel> {
public:
    // In walkthrough order; the raw values are what "ox.onboarding.step" stores.
    enum class Step { welcome = 0, location = 1, accessibility = 2, screenRecording = 3, chooseApps = 4 };

    static constexpr const char* kStepKey = "ox.onboarding.step";
    static constexpr const char* kCompletedVersionKey = "ox.onboarding.completedVersion";
    static constexpr int64_t kCompletedVersion = 1;
    static constexpr Duration kPollInterval = seconds(1);

    struct Services {
        std::shared_ptr<SettingsPermissions> permissions;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<LaunchAtLogin> launchAtLogin;
        // Whether hiding works from where the copy runs, and why not when it does not.
        bool canHide = true;
        std::optional<std::string> locationProblem;
        // The move to Applications: ends the program when it succeeds (none), else says why it failed.
        std::function<Task<std::optional<std::string>>()> moveToApplications;
        // The list of apps to hide; none (or a maker answering none) without the object graph.
        std::function<std::shared_ptr<OnboardingAppList>()> makeAppList;
    };

    // What the window does for the model; each call takes effect only while the window lives.
    struct Callbacks {
        // "Done": the window closes.
        std::function<void()> finish;
        // The poll saw Accessibility granted on its page: the window comes forward.
        std::function<void()> accessibilityGranted;
    };

    // Every step, in order.
    static const std::vector<Step>& allSteps();
    // The step of a stored raw value; none outside 0 to 4.
    static std::optional<Step> stepFromRaw(int64_t raw);

    static std::shared_ptr<OnboardingModel> make(Services services, Callbacks callbacks);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    // Observable state.
    Step step() const { return step_.get(); }
    bool isMoving() const { return isMoving_.get(); }
    const std::optional<std::string>& moveError() const { return moveError_.get(); }
    bool launchesAtLogin() const { return launchesAtLogin_.get(); }
    const std::optional<std::string>& launchAtLoginError() const { return launchAtLoginError_.get(); }
    const std::shared_ptr<OnboardingAppList>& appList() const { return appList_.get(); }

    // Fixed at construction.
    const std::vector<Step>& steps() const { return steps_; }
    bool canHide() const { return services_.canHide; }
    const std::optional<std::string>& locationProblem() const { return services_.locationProblem; }
    const std::shared_ptr<SettingsPermissions>& permissions() const { return services_.permissions; }
    const std::shared_ptr<LaunchAtLogin>& launchAtLogin() const { return services_.launchAtLogin; }

    bool isActive() const { return isActive_; }
    bool isPolling() const { return !pollTask_.isFinished(); }
    bool isLastStep() const { return !steps_.empty() && step_.get() == steps_.back(); }
    // Whether the step on screen lets the person go on; the page's own button takes Return otherwise.
    bool stepIsSatisfied() const;
    std::string primaryButtonTitle() const;
    // The position of the step on screen in `steps`; none when it is not there.
    std::optional<std::size_t> stepIndex() const;

    // The window shows the model: the permission watch and the poll begin.
    void start();
    // Ends watching; completion and every close call it.
    void stop();
    void windowWillClose();
    // The footer's main button and Back.
    void advance();
    void goBack();
    void moveToApplications();
    void setLaunchAtLogin(bool enabled);

private:
    OnboardingModel(Services services, Callbacks callbacks);
    static Task<void> pollLoop(std::weak_ptr<OnboardingModel> weak);
    static Task<void> runMove(std::weak_ptr<OnboardingModel> weak,
                              std::function<Task<std::optional<std::string>>()> move);
    bool blocks(Step step) const;
    void setStep(Step step);
    void complete();
    void updatePolling();
    void readLaunchAtLogin();
    void makeAppListIfNeeded();

    Services services_;
    Callbacks callbacks_;
    std::vector<Step> steps_;
    Observable<Step> step_{Step::welcome};
    Observable<bool> isMoving_{false};
    Observable<std::optional<std::string>> moveError_;
    Observable<bool> launchesAtLogin_{false};
    Observable<std::optional<std::string>> launchAtLoginError_;
    Observable<std::shared_ptr<OnboardingAppList>> appList_;
    TaskHandle pollTask_;
    bool isActive_ = false;
    bool lastSeenTrusted_ = false;
};

}  // namespace ombrix
