#include "sim/sim_restriction_model.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The system items the restriction names by code, by the agent's identifier for them.
constexpr std::array<std::pair<std::string_view, int64_t>, 6> kCodedItems{{
    {"com.apple.menuextra.battery", 0},
    {"com.apple.menuextra.bluetooth", 1},
    {"com.apple.menuextra.display", 3},
    {"com.apple.menuextra.sound", 5},
    {"com.apple.menuextra.wifi", 6},
    {"com.apple.menuextra.screen-mirroring", 7},
}};

// Focus, now playing, fast user switching and live-activity pills show only while nothing restricts.
constexpr std::array<std::string_view, 4> kShownOnlyUnrestricted{
    "com.apple.menuextra.focusmode",
    "com.apple.menuextra.now-playing",
    "com.apple.menuextra.user",
    "com.apple.menuextra.live-activity",
};

// A live activity's pill: one per activity, each named after it ("live-activity-pill-timer").
constexpr std::string_view kLiveActivityPillPrefix = "live-activity-pill-";

// Allowed bundle identifiers count only for apps installed where macOS trusts them.
constexpr std::array<std::string_view, 2> kTrustedFolders{"/Applications/", "/System/"};

}  // namespace

const SimRestrictionModel::Assertion* SimRestrictionModel::governingLocked() const {
    const Instant now = model_.notifications.clock().now();
    // The newest live assertion governs; one that ended keeps its icons hidden until the agent redraws.
    for (auto it = assertions.rbegin(); it != assertions.rend(); ++it) {
        const Assertion& a = it->second;
        if (a.state == Assertion::State::live || (a.endedAt && now < *a.endedAt + switches.redrawDelay)) {
            return &a;
        }
    }
    return nullptr;
}

bool SimRestrictionModel::withholdsLocked(const SimStatusItemsModel::Item& item) const {
    const Assertion* governing = governingLocked();
    if (!governing) {
        const SimProcessesModel::Process* owner = model_.processes.processLocked(item.owner);
        return !item.isSystem && owner && owner->bundleIdentifier &&
               drawsLaterLocked(unicode::lowercased(*owner->bundleIdentifier), false);
    }
    if (item.isSystem && !item.isOwn) {
        const std::string identifier = item.identifier.value_or("");
        if (std::find(kShownOnlyUnrestricted.begin(), kShownOnlyUnrestricted.end(), identifier) !=
                kShownOnlyUnrestricted.end() ||
            identifier.starts_with(kLiveActivityPillPrefix)) {
            return true;
        }
        for (const auto& [id, code] : kCodedItems) {
            if (id == identifier) {
                return !governing->systemItems.contains(code);
            }
        }
        // The clock, Control Center and the items the system always allows stay.
        return false;
    }
    // Every icon of an app hides together: the decision is the owner's.
    const SimProcessesModel::Process* owner = model_.processes.processLocked(item.owner);
    if (!owner || !owner->bundleIdentifier) {
        return true;
    }
    const std::string bundleID = unicode::lowercased(*owner->bundleIdentifier);
    // A late drawer's icons outlast the restriction that let them in.
    if (const auto lingering = drawnUntil.find(bundleID);
        lingering != drawnUntil.end() && model_.notifications.clock().now() < lingering->second) {
        return false;
    }
    const bool trusted = std::any_of(kTrustedFolders.begin(), kTrustedFolders.end(),
                                     [&](std::string_view f) { return owner->bundlePath.starts_with(f); });
    return !trusted || !governing->bundleIDs.contains(bundleID) || drawsLaterLocked(bundleID, true);
}

std::optional<Duration> SimRestrictionModel::noteEndedLocked(const Assertion& assertion, Instant now) {
    std::optional<Duration> longest;
    for (const auto& [bundle, linger] : lateDrawers) {
        if (assertion.bundleIDs.contains(bundle)) {
            drawnUntil[bundle] = now + linger;
            longest = std::max(longest.value_or(linger), linger);
        }
    }
    return longest;
}

bool SimRestrictionModel::drawsLaterLocked(const std::string& bundleID, bool restricted) const {
    auto own = switches.drawDelays.find(bundleID);
    if (own != switches.drawDelays.end() && !own->second) {
        // macOS never draws some apps' icons, even with every icon allowed.
        return true;
    }
    auto since = allowedSince.find(bundleID);
    if (since == allowedSince.end()) {
        return false;
    }
    // Once a lease allows an app, the agent draws its icon only a moment later; once nothing restricts
    // the bar, every icon comes back with the redraw, but a late drawer still takes its own time.
    if (own == switches.drawDelays.end() && !restricted) {
        return false;
    }
    const Duration delay = own != switches.drawDelays.end() ? *own->second : switches.allowedDrawDelay;
    return model_.notifications.clock().now() < since->second + delay;
}

void SimRestrictionModel::noteGoverningLocked() {
    const Assertion* governing = governingLocked();
    const Instant now = model_.notifications.clock().now();
    if (!governing) {
        if (lastAllowed) {
            // Every app held back until now is allowed from now on.
            allowedSince.clear();
            for (const auto& [bundleID, delay] : switches.drawDelays) {
                if (!lastAllowed->contains(bundleID)) {
                    allowedSince[bundleID] = now;
                    relayoutOnceDrawnLocked(bundleID);
                }
            }
        }
        lastAllowed.reset();
        return;
    }
    std::erase_if(allowedSince,
                  [&](const auto& entry) { return !governing->bundleIDs.contains(entry.first); });
    // Apps drawn before any restriction, or allowed by the last one too, stay drawn.
    if (lastAllowed) {
        for (const std::string& bundleID : governing->bundleIDs) {
            if (!lastAllowed->contains(bundleID) && !allowedSince.contains(bundleID)) {
                allowedSince[bundleID] = now;
                relayoutOnceDrawnLocked(bundleID);
            }
        }
    }
    lastAllowed = governing->bundleIDs;
}

void SimRestrictionModel::redrawLocked() {
    noteGoverningLocked();
    model_.items.relayoutLocked();
    model_.ax.agentLayoutChangedLocked();
    model_.notifications.changedLocked();
}

void SimRestrictionModel::relayoutOnceDrawnLocked(const std::string& bundleID) {
    auto own = switches.drawDelays.find(bundleID);
    if (own != switches.drawDelays.end() && !own->second) {
        return;
    }
    const Duration delay = own != switches.drawDelays.end() ? *own->second : switches.allowedDrawDelay;
    // The agent makes room for an icon it was allowed to draw once it draws it.
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    model_.postLocked([weak, delay] {
        Runtime::current().mainLoop().schedule(delay, [weak] {
            if (auto model = weak.lock()) {
                SimModel::Transaction tx(*model);
                model->items.relayoutLocked();
            }
        });
    });
}

void SimRestrictionModel::pruneLocked() {
    const Instant now = model_.notifications.clock().now();
    std::erase_if(assertions, [&](const auto& entry) {
        const Assertion& a = entry.second;
        return a.state == Assertion::State::ended && !a.awaitingCompletion &&
               !(a.endedAt && now < *a.endedAt + switches.redrawDelay);
    });
}

std::vector<SimAssertionView> SimRestrictionModel::liveAssertionsLocked() const {
    std::vector<SimAssertionView> views;
    for (const auto& [id, a] : assertions) {
        if (a.state == Assertion::State::live) {
            views.push_back(
                {id, std::vector<int64_t>(a.systemItems.begin(), a.systemItems.end()), a.bundleIdentifiers});
        }
    }
    return views;
}

}  // namespace ombrix
