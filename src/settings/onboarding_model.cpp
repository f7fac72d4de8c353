/*
 * Runs the first-run walkthrough's state. The constructor builds the step list, leaving out
 * location when hiding already works, and resumes from the stored step, pulled back to the
 * earliest step before it that still blocks. advance, goBack and setStep move through steps_,
 * store each change under kStepKey and re-decide the poll; complete records the completed version
 * and clears the stored step. start and stop bracket the permission watch. updatePolling spawns
 * pollLoop only while the model is active on a permission step. pollLoop and runMove reach the
 * model through a weak pointer, so destroying the model ends their effect.
 */
#include "settings/onboarding_model.h"

#include <algorithm>

#include "runtime/string_catalog.h"

namespace ombrix {

const std::vector<OnboardingModel::Step>& OnboardingModel::allSteps() {
    // The order matches the enum's raw values 0 to 4, which lets stepFromRaw cast a raw value
    // straight to a step.
    static const std::vector<Step> kSteps{Step::welcome, Step::location, Step::accessibility,
                                          Step::screenRecording, Step::chooseApps};
    return kSteps;
}

std::optional<OnboardingModel::Step> OnboardingModel::stepFromRaw(int64_t raw) {
    // The bound is the count of allSteps, so 0 to 4 pass; -1 or 7 give none.
    if (raw < 0 || raw >= static_cast<int64_t>(allSteps().size())) {
        return std::nullopt;
    }
    return static_cast<Step>(raw);
}

std::shared_ptr<OnboardingModel> OnboardingModel::make(Services services, Callbacks callbacks) {
    // Plain new is used because the constructor is private and std::make_shared cannot reach it;
    // shared ownership is needed for the weak_from_this calls in moveToApplications and
    // updatePolling.
    return std::shared_ptr<OnboardingModel>(new OnboardingModel(std::move(services), std::move(callbacks)));
}

OnboardingModel::OnboardingModel(Services services, Callbacks callbacks)
    : services_(std::move(services)), callbacks_(std::move(callbacks)) {
    for (Step step : allSteps()) {
        // Location stays only while hiding does not work from the current place.
        if (step != Step::location || !services_.canHide) {
            steps_.push_back(step);
        }
    }

    // A stored step that is no step starts over.
    const std::optional<int64_t> raw = services_.defaults->integer(kStepKey);
    // A missing or invalid stored value resumes at welcome (0).
    const int64_t stored = raw && stepFromRaw(*raw) ? *raw : 0;
    // This picks the first kept step at or after the stored one. For example, stored 1 (location)
    // with location dropped lands on accessibility (2).
    auto target = std::find_if(steps_.begin(), steps_.end(),
                               [stored](Step step) { return static_cast<int64_t>(step) >= stored; });
    Step resumed = target == steps_.end() ? steps_.back() : *target;
    // A step that still blocks comes back before any step after it.
    for (auto it = steps_.begin(); it != steps_.end() && *it != resumed; ++it) {
        if (blocks(*it)) {
            resumed = *it;
            break;
        }
    }
    // Plain set rather than setStep, so construction writes nothing and starts no poll.
    step_.set(resumed);
    readLaunchAtLogin();
    // setStep makes the list on later arrivals; this call covers resuming directly on the last
    // page.
    if (resumed == Step::chooseApps) {
        makeAppListIfNeeded();
    }
}

OnboardingModel::~OnboardingModel() {
    // Ends the poll here; the loop also stops on its own once its weak pointer fails to lock.
    pollTask_.cancel();
}

// Screen Recording never blocks, because it is optional.
bool OnboardingModel::blocks(Step step) const {
    return (step == Step::location && !services_.canHide) ||
           (step == Step::accessibility && !services_.permissions->isAccessibilityTrusted());
}

// Unlike blocks, Screen Recording counts as unsatisfied until it is granted, yet advance still
// goes on; the title then reads Skip.
bool OnboardingModel::stepIsSatisfied() const {
    switch (step_.get()) {
        case Step::location:
            return services_.canHide;
        case Step::accessibility:
            return services_.permissions->isAccessibilityTrusted();
        case Step::screenRecording:
            return services_.permissions->isScreenCaptureGranted();
        case Step::welcome:
        case Step::chooseApps:
            return true;
    }
    // Reached only for a value outside the listed enumerators.
    return true;
}

std::string OnboardingModel::primaryButtonTitle() const {
    if (isLastStep()) {
        return localized("Done");
    }
    if (step_.get() == Step::screenRecording && !services_.permissions->isScreenCaptureGranted()) {
        return localized("Skip");
    }
    return localized("Continue");
}

std::optional<std::size_t> OnboardingModel::stepIndex() const {
    const auto found = std::find(steps_.begin(), steps_.end(), step_.get());
    if (found == steps_.end()) {
        return std::nullopt;
    }
    // The offset of the found step from the start of steps_.
    return static_cast<std::size_t>(found - steps_.begin());
}

void OnboardingModel::start() {
    isActive_ = true;
    services_.permissions->setOnboardingWatcher(true);
    // Taken at start, so an Accessibility grant made before the window showed does not trigger the
    // granted callback.
    lastSeenTrusted_ = services_.permissions->isAccessibilityTrusted();
    readLaunchAtLogin();
    updatePolling();
}

void OnboardingModel::stop() {
    isActive_ = false;
    services_.permissions->setOnboardingWatcher(false);
    updatePolling();
}

void OnboardingModel::windowWillClose() {
    // A close on the last page is the person's way of saying they are done.
    if (isLastStep() && !blocks(step_.peek())) {
        complete();
    }
    stop();
}

void OnboardingModel::advance() {
    if (blocks(step_.peek())) {
        return;
    }
    // Completion is stored and watching stops before finish runs, because finish closes the
    // window.
    if (isLastStep()) {
        complete();
        stop();
        if (callbacks_.finish) {
            callbacks_.finish();
        }
        return;
    }
    const std::optional<std::size_t> index = stepIndex();
    // When the step is not in steps_, advance moves to the second step.
    const std::size_t next = index ? *index + 1 : 1;
    if (next < steps_.size()) {
        setStep(steps_[next]);
    }
}

void OnboardingModel::goBack() {
    const std::optional<std::size_t> index = stepIndex();
    // On the first step Back does nothing.
    if (index && *index > 0) {
        setStep(steps_[*index - 1]);
    }
}

void OnboardingModel::moveToApplications() {
    // The move is refused while a move is running, when hiding already works, or when no mover is
    // given.
    if (isMoving_.peek() || services_.canHide || !services_.moveToApplications) {
        return;
    }
    isMoving_.setIfChanged(true);
    // Clears the previous failure so a retry starts from a clean state.
    moveError_.setIfChanged(std::nullopt);
    spawn(runMove(weak_from_this(), services_.moveToApplications));
}

Task<void> OnboardingModel::runMove(std::weak_ptr<OnboardingModel> weak,
                                    std::function<Task<std::optional<std::string>>()> move) {
    // No value means success. On failure the text becomes moveError.
    std::optional<std::string> failure = co_await move();
    // If the model is gone, the outcome is dropped.
    if (auto self = weak.lock()) {
        if (failure) {
            self->moveError_.setIfChanged(std::move(failure));
        }
        self->isMoving_.setIfChanged(false);
    }
}

void OnboardingModel::setLaunchAtLogin(bool enabled) {
    const std::shared_ptr<LaunchAtLogin>& login = services_.launchAtLogin;
    if (!login) {
        return;
    }
    // setEnabled's answer replaces any earlier error, including clearing it.
    launchAtLoginError_.setIfChanged(login->setEnabled(enabled));
    // The checkbox shows the login item as it is, also after a refusal.
    readLaunchAtLogin();
}

void OnboardingModel::setStep(Step step) {
    // A repeated step writes nothing and leaves polling as it is.
    if (!step_.setIfChanged(step)) {
        return;
    }
    services_.defaults->set(kStepKey, static_cast<int64_t>(step));
    if (step == Step::chooseApps) {
        makeAppListIfNeeded();
        readLaunchAtLogin();
    }
    updatePolling();
}

void OnboardingModel::complete() {
    services_.defaults->set(kCompletedVersionKey, kCompletedVersion);
    services_.defaults->remove(kStepKey);
}

void OnboardingModel::readLaunchAtLogin() {
    // Reads false when no launch-at-login service exists.
    launchesAtLogin_.setIfChanged(services_.launchAtLogin &&
                                  loginItemCountsAsOn(services_.launchAtLogin->serviceStatus()));
}

void OnboardingModel::makeAppListIfNeeded() {
    // Going back and forth keeps the list made on the first visit.
    if (!appList_.peek() && services_.makeAppList) {
        if (std::shared_ptr<OnboardingAppList> list = services_.makeAppList()) {
            appList_.set(std::move(list));
        }
    }
}

void OnboardingModel::updatePolling() {
    const Step step = step_.peek();
    // Polling happens only while started and only on the Accessibility or Screen Recording step.
    const bool polls = isActive_ && (step == Step::accessibility || step == Step::screenRecording);
    if (!polls) {
        pollTask_.cancel();
        // Resets the handle so that isPolling reads false.
        pollTask_ = TaskHandle();
        return;
    }
    // A new loop starts only when none is running, which keeps at most one poll.
    if (pollTask_.isFinished()) {
        pollTask_ = spawn(pollLoop(weak_from_this()));
    }
}

Task<void> OnboardingModel::pollLoop(std::weak_ptr<OnboardingModel> weak) {
    while (!co_await isCancelled()) {
        std::shared_ptr<SettingsPermissions> permissions;
        // Only the permissions object is kept across the await below, so the loop itself does not
        // keep the model alive.
        if (auto self = weak.lock()) {
            permissions = self->services_.permissions;
        } else {
            co_return;  // nobody is left to tell
        }
        const bool trusted = co_await permissions->refreshedAccessibility();
        permissions.reset();
        // The model may have stopped or moved on while the refresh was pending.
        if (co_await isCancelled()) {
            co_return;
        }
        if (auto self = weak.lock()) {
            // Only a change from untrusted to trusted fires, and only on the Accessibility page.
            // lastSeen false and trusted true calls back once; the next round sees lastSeen true
            // and stays silent.
            const bool granted =
                trusted && !self->lastSeenTrusted_ && self->step_.peek() == Step::accessibility;
            self->lastSeenTrusted_ = trusted;
            if (granted && self->callbacks_.accessibilityGranted) {
                // The callback may drop the last reference to the window; the model stays alive meanwhile.
                self->callbacks_.accessibilityGranted();
            }
        } else {
            co_return;
        }
        // Waits the poll interval before the next round.
        co_await sleepFor(kPollInterval);
    }
}

}  // namespace ombrix
