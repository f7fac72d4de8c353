#include "hiding/hiding_mechanism.h"

#include "menubar/os_version_flags.h"

namespace ombrix {

HidingMechanismKind chosenHidingMechanism() {
    return usesSeparatorMechanism() ? HidingMechanismKind::separator
                                    : HidingMechanismKind::restrictionService;
}

}  // namespace ombrix
