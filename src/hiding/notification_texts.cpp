#include "hiding/notification_texts.h"

namespace ombrix {

std::string describeAppsShownForNotification(const std::set<std::string>& bundleIDs, bool leftUnnamed) {
    if (bundleIDs.empty())
        return "nothing";
    if (leftUnnamed)
        return "apps left unnamed for a notification";
    std::string text;
    for (const auto& bundleID : bundleIDs) {  // a std::set is already in ascending byte order
        if (!text.empty())
            text += ", ";
        text += bundleID;
    }
    return text;
}

}  // namespace ombrix
