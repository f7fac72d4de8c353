// The one way the person's choice of whether an owner hides is carried out: the panel's add picker and
// its "Always Show", the Menu Bar Items switches with "Forget This Choice", and the Panel tab's "Remove
// from Ombrix" all run it, so that the preference, the hiding controller, the privacy guard and the next
// apply always hear of the change in the same order.
//
// Main thread. The caller rebuilds its own model afterwards.
#pragma once

#include <functional>
#include <string>

namespace ombrix {

class HidingController;
class Preferences;

// The reason the hiding controller receives for a change of a hidden owner the person made.
inline constexpr const char* kSettingsChangeReason = "preferences changed";

// Hides (`hidden`) or shows the owner `id`; tells the controller of the person's change; sets the privacy
// guard's hiding client (`setPrivacyClient`, may be empty) active exactly while the person's privacy
// setting is on; and asks for a reconcile.
void commitHiddenOwner(Preferences& preferences, HidingController& hiding,
                       const std::function<void(bool active)>& setPrivacyClient, const std::string& id,
                       bool hidden);

}  // namespace ombrix
