/*
 * Classifies each movable icon of one reading against the lower-cased hidden identifiers. An icon
 * that must hide but overlaps a display goes into stillShown. An icon that must show but is off
 * every display goes into notShown when it is on the hidden side or no divider is drawn. Both sets
 * hold the bundleID as read, so icons sharing an owner collapse into one entry.
 */
#include "separator/moves/separator_verify.h"

#include "runtime/unicode.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"

namespace ombrix::SeparatorPolicy {

SeparatorVerification verify(const SeparatorLayout& layout, const std::set<std::string>& hiddenIDs) {
    const std::set<std::string> hidden = hiddenSet(hiddenIDs);
    const bool drawn = hasHeight(layout.separator);
    SeparatorVerification verification;
    for (const SeparatorLayout::Item& item : layout.items) {
        if (!isMovable(item)) {
            continue;
        }
        const bool inView = isOnScreen(item.frame, layout.displays);
        if (hidden.contains(unicode::lowercased(item.bundleID))) {
            if (inView) {
                verification.stillShown.insert(item.bundleID);
            }
        } else if (!inView && (!drawn || item.frame.midX() < layout.separator.maxX())) {
            verification.notShown.insert(item.bundleID);
        }
    }
    verification.chevronHidden = !isUsable(layout.chevron) || !isOnScreen(layout.chevron, layout.displays);
    return verification;
}

}  // namespace ombrix::SeparatorPolicy
