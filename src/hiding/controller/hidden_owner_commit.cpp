/*
 * Applies one hide or show choice for an owner in a fixed order. It writes the preference, notes
 * the person's change, syncs the privacy client, then requests a reconcile.
 */
#include "hiding/controller/hidden_owner_commit.h"

#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"

namespace ombrix {

void commitHiddenOwner(Preferences& preferences, HidingController& hiding,
                       const std::function<void(bool active)>& setPrivacyClient, const std::string& id,
                       bool hidden) {
    preferences.setHidden(id, hidden);
    // The change is noted before the reconcile is asked for, both under the same reason text.
    hiding.noteUserChange(kSettingsChangeReason);
    // An empty callback skips the privacy sync; the other steps still run.
    if (setPrivacyClient) {
        setPrivacyClient(preferences.privacyGuardEnabled());
    }
    hiding.requestReconcile(kSettingsChangeReason);
}

}  // namespace ombrix
