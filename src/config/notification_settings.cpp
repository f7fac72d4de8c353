/*
 * Answers whether a chevron indicator shows a number, and whether it shows a number or an app
 * icon.
 */
#include "config/notification_settings.h"

namespace ombrix {

bool showsCount(ChevronIndicator indicator) {
    return indicator == ChevronIndicator::count || indicator == ChevronIndicator::countTemplate;
}

bool showsCountOrIcon(ChevronIndicator indicator) {
    return showsCount(indicator) || indicator == ChevronIndicator::appIcon;
}

}  // namespace ombrix
