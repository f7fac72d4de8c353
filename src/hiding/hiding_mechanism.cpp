/*
 * Maps the OS-version flags to a mechanism kind: separator when they ask for it, else the
 * restriction service.
 */
#include "hiding/hiding_mechanism.h"

namespace ombrix {

HidingMechanismKind chosenHidingMechanism(const OSVersionFlags& flags) {
    return flags.usesSeparatorMechanism() ? HidingMechanismKind::separator
                                          : HidingMechanismKind::restrictionService;
}

}  // namespace ombrix
