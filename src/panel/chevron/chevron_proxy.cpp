/*
 * Two helpers over proxy lists: a layout comparison that looks only at each position's key and
 * width, ignoring pictures and actions, and the sum of all widths.
 */
#include "panel/chevron/chevron_proxy.h"

namespace ombrix {

bool sameProxyLayout(const std::vector<ChevronProxy>& a, const std::vector<ChevronProxy>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].width != b[i].width) {
            return false;
        }
    }
    return true;
}

double totalProxyWidth(const std::vector<ChevronProxy>& proxies) {
    double total = 0;
    for (const ChevronProxy& proxy : proxies) {
        total += proxy.width;
    }
    return total;
}

}  // namespace ombrix
