/*
 * Passes a hiding-related setting change to the hiding controller and the privacy guard, with one
 * reason string for both the controller's note and its reconcile request.
 */
#include "settings/hiding_preference_change.h"

namespace ombrix {

namespace {

constexpr const char* kPreferencesChanged = "preferences changed";

}  // namespace

void applyHidingPreferenceChange(const std::shared_ptr<HidingController>& hiding,
                                 const std::shared_ptr<SettingsOutside>& outside) {
    if (!hiding) {
        return;
    }
    hiding->noteUserChange(kPreferencesChanged);
    if (outside) {
        outside->applyPrivacyGuardHidingClient();
    }
    hiding->requestReconcile(kPreferencesChanged);
}

}  // namespace ombrix
