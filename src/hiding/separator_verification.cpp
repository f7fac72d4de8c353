/*
 * Two still-shown keys, none missing and a hidden chevron give "still shown 2 items, not shown 0
 * items, chevron hidden".
 */
#include "hiding/separator_verification.h"

namespace ombrix {

std::string SeparatorVerification::summary() const {
    if (stillShown.empty() && notShown.empty() && !chevronHidden) {
        return "verified";
    }
    return "still shown " + std::to_string(stillShown.size()) + " items, not shown " +
           std::to_string(notShown.size()) + " items" + (chevronHidden ? ", chevron hidden" : "");
}

}  // namespace ombrix
