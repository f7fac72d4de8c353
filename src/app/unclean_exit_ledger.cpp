#include "app/unclean_exit_ledger.h"

#include <algorithm>

#include "runtime/user_defaults.h"

namespace ombrix::UncleanExitLedger {

std::vector<Date> recentUncleanExits(Date now, const UserDefaults& defaults) {
    std::vector<Date> dates;
    if (auto stored = defaults.array(kUncleanExitsKey)) {
        for (const PropertyListValue& element : *stored) {
            auto date = element.asDate();
            if (!date) {
                // One stranger spoils the list: it is not ours to interpret.
                dates.clear();
                break;
            }
            dates.push_back(*date);
        }
    }
    // A date ahead of now (the clock was set back) or at the window's edge no longer counts.
    std::erase_if(dates, [now](Date date) {
        const Duration age = now - date;
        return age < Duration(0) || age >= kCrashLoopWindow;
    });
    std::sort(dates.begin(), dates.end());
    return dates;
}

bool recordLaunch(Date now, UserDefaults& defaults) {
    std::vector<Date> list = recentUncleanExits(now, defaults);
    bool unclean = false;
    if (auto stored = defaults.object(kCleanExitKey)) {
        if (auto clean = stored->asBool(); clean && !*clean) {
            list.push_back(now);
            unclean = true;
        }
    }
    PropertyListArray stored;
    stored.reserve(list.size());
    for (Date date : list) {
        stored.emplace_back(date);
    }
    defaults.set(kUncleanExitsKey, std::move(stored));
    defaults.set(kCleanExitKey, false);
    return unclean && list.size() > 1;
}

}  // namespace ombrix::UncleanExitLedger
