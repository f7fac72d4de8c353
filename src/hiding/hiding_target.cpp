/*
 * Builds a target from the allowlist inputs and joins its hidden keys. With showEverything only
 * the leased identifiers and that flag are set, with no hidden identifiers and no allowlist.
 * Otherwise each running app is lowercased and looked up in the hidden set, so only lowercase
 * entries there can match, and a match is kept with the running app's own spelling.
 */
#include "hiding/hiding_target.h"

#include "runtime/unicode.h"

namespace ombrix {

HidingTarget HidingTarget::make(bool showEverything, const AllowlistInputs& inputs) {
    HidingTarget target;
    target.temporarilyShown = inputs.temporarilyAllowed;
    target.showEverything = showEverything;
    if (showEverything) {
        return target;
    }
    const std::set<std::string> hidden = inputs.hiddenSet();
    if (!hidden.empty()) {
        for (const std::string& running : inputs.runningBundleIDs) {
            if (hidden.count(unicode::lowercased(running)) != 0) {
                target.hiddenBundleIDs.insert(running);
            }
        }
    }
    target.allowlist = Allowlist::compute(inputs);
    return target;
}

std::set<std::string> HidingTarget::hiddenKeys() const {
    std::set<std::string> keys = hiddenBundleIDs;
    keys.insert(hiddenUnitIDs.begin(), hiddenUnitIDs.end());
    return keys;
}

}  // namespace ombrix
