// OnboardingWindowController: the onboarding window, shown at launch until onboarding is completed and
// on a reopen while it is not. The window itself does not exist yet: `show` only records that it was
// asked for. Main thread; one per program, kept for the life of the process.
#pragma once

namespace ombrix {

class OnboardingWindowController {
public:
    // The defaults key of the onboarding version the person completed (0 when absent).
    static constexpr const char* kCompletedVersionKey = "ox.onboarding.completedVersion";
    // The onboarding version of this program: a stored version below it has not been completed.
    static constexpr int kCurrentVersion = 1;

    OnboardingWindowController() = default;
    OnboardingWindowController(const OnboardingWindowController&) = delete;
    OnboardingWindowController& operator=(const OnboardingWindowController&) = delete;

    void show();
    int timesShown() const { return timesShown_; }

private:
    int timesShown_ = 0;
};

}  // namespace ombrix
