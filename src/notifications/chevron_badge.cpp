/*
 * Chooses the chevron's notification badge from the settings and the Dock badges, and decides
 * whether the Dock needs polling. resolve matches owners without regard to letter case by
 * lowercasing every identifier set. It keeps the badges of counted owners whose dots are on, then
 * returns a dot or a count built from them, or, for the app-icon indicator, the owner with the
 * newest rise that is not already shown in the bar. ownersWithDotsOff builds the lowercased set
 * that resolve takes as dotsOff.
 */
#include "notifications/chevron_badge.h"

#include <algorithm>
#include <limits>

#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Identifiers that differ only in letter case collapse into one entry.
std::set<std::string> lowercasedAll(const std::set<std::string>& ids) {
    std::set<std::string> result;
    for (const auto& id : ids)
        result.insert(unicode::lowercased(id));
    return result;
}

struct RelevantOwner {
    std::string ownerID;  // as the badges spell it
    DockBadge badge;
};

}  // namespace

ChevronBadge ChevronBadge::resolve(ChevronIndicator indicator, CountSource countSource,
                                   const std::map<std::string, DockBadge>& badges,
                                   const std::set<std::string>& counted, const std::set<std::string>& dotsOff,
                                   bool hidingInForce, const std::map<std::string, double>& lastRise,
                                   bool iconWithheld, const std::set<std::string>& shownInBar) {
    // A paused hiding or the off indicator returns none before any matching is done.
    if (!hidingInForce || indicator == ChevronIndicator::off)
        return none();

    const auto countedLower = lowercasedAll(counted);
    const auto dotsOffLower = lowercasedAll(dotsOff);
    std::map<std::string, RelevantOwner> relevant;  // by lowercased identifier
    for (const auto& [ownerID, badge] : badges) {
        auto key = unicode::lowercased(ownerID);
        if (!countedLower.contains(key) || dotsOffLower.contains(key))
            continue;
        // When two badge keys differ only in case, the later one in map order wins: of "App" and
        // "app", "app" sorts later, so its badge is kept.
        relevant.insert_or_assign(std::move(key), RelevantOwner{ownerID, badge});
    }
    if (relevant.empty())
        return none();

    int64_t n = 0;
    if (countSource == CountSource::apps) {
        n = static_cast<int64_t>(relevant.size());
    } else {
        for (const auto& [key, owner] : relevant)
            n += std::max<int64_t>(owner.badge.count.value_or(0), 1);
    }

    switch (indicator) {
        // Already returned at the top, so never reached here.
        case ChevronIndicator::off:
            return none();
        case ChevronIndicator::dot:
            return dot();
        case ChevronIndicator::count:
            return ofCount(n);
        case ChevronIndicator::countTemplate:
            return ofTemplateCount(n);
        case ChevronIndicator::appIcon:
            break;
    }

    if (iconWithheld)
        return dot();
    // Rises by lowercased owner; where two spellings of one owner differ, the later rise counts.
    std::map<std::string, double> risesLower;
    for (const auto& [ownerID, at] : lastRise) {
        auto [it, inserted] = risesLower.emplace(unicode::lowercased(ownerID), at);
        if (!inserted)
            it->second = std::max(it->second, at);
    }
    const auto shownLower = lowercasedAll(shownInBar);
    const RelevantOwner* newest = nullptr;
    // Owners with no recorded rise rank at negative infinity; one is chosen only when no eligible
    // owner has a rise, and then the first in order.
    double newestRise = -std::numeric_limits<double>::infinity();
    for (const auto& [key, owner] : relevant) {  // in ascending lowercased order, so ties keep the first
        if (shownLower.contains(key))
            continue;
        const auto rise = risesLower.find(key);
        const double at = rise == risesLower.end() ? -std::numeric_limits<double>::infinity() : rise->second;
        if (newest == nullptr || at > newestRise) {
            newest = &owner;
            newestRise = at;
        }
    }
    // A dot when every relevant owner is shown in the bar.
    return newest == nullptr ? dot() : appIcon(newest->ownerID);
}

std::set<std::string> ownersWithDotsOff(const std::map<std::string, AppOverride>& overrides) {
    std::set<std::string> result;
    for (const auto& [ownerID, override] : overrides) {
        if (override.badge && override.badge->showsDot == false)
            result.insert(unicode::lowercased(ownerID));
    }
    return result;
}

bool shouldWatch(const NotificationSettings& settings, const std::map<std::string, AppOverride>& overrides,
                 bool watchesEveryOwner, int ownerCount) {
    // Without owners nothing is watched, even when every owner is asked for.
    if (ownerCount <= 0)
        return false;
    if (watchesEveryOwner)
        return true;
    // A visible chevron indicator or cell dots both need current badges.
    if (settings.indicator != ChevronIndicator::off || settings.showsCellDots)
        return true;
    // Otherwise only an override that shows its app in the menu bar needs polling.
    return std::any_of(overrides.begin(), overrides.end(), [](const auto& entry) {
        const auto& badge = entry.second.badge;
        return badge && badge->reaction == ReactionChoice::showInMenuBar;
    });
}

}  // namespace ombrix
