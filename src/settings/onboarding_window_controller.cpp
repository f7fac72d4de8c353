#include "settings/onboarding_window_controller.h"

#include "runtime/log.h"

namespace ombrix {

void OnboardingWindowController::show() {
    ++timesShown_;
    Logger("com.velmorn.ombrix", "settings").debug("onboarding window asked to show");
}

}  // namespace ombrix
