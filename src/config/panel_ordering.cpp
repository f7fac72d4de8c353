#include "config/panel_ordering.h"

#include "runtime/unicode.h"

namespace ombrix::PanelOrdering {

std::vector<std::string> replacingCampoEntries(const std::vector<std::string>& order,
                                               const std::vector<std::string>& replacements) {
    if (replacements.empty()) {
        return order;
    }
    std::vector<std::string> result;
    for (const std::string& entry : order) {
        if (unicode::lowercased(entry) != kCampoOwnerID) {
            result.push_back(entry);
        }
    }
    result.insert(result.end(), replacements.begin(), replacements.end());
    return result;
}

}  // namespace ombrix::PanelOrdering
