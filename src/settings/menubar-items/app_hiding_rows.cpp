#include "settings/menubar-items/app_hiding_rows.h"

#include "config/personalise_name_rules.h"
#include "runtime/unicode.h"

namespace ombrix::AppHidingRows {

const std::set<std::string>& macOSOwnerIDs() {
    // The same twelve processes the name rules keep from being personalised.
    return PersonaliseNameRules::systemOwnerBundleIDs();
}

std::vector<std::string> ownerKeys(const Input& input) {
    std::vector<std::string> keys{unicode::lowercased(input.id)};
    if (input.bundleID) {
        keys.push_back(unicode::lowercased(*input.bundleID));
    }
    return keys;
}

}  // namespace ombrix::AppHidingRows
