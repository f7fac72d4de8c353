/*
 * Converts ReleaseReason to and from its case name through one twelve-entry table searched
 * linearly both ways, and decides which reasons latch the mechanism's stop.
 */
#include "hiding/release_reason.h"

#include <array>
#include <utility>

namespace ombrix {

namespace {

constexpr std::array<std::pair<ReleaseReason, std::string_view>, 12> kNames{{
    {ReleaseReason::nothingToHide, "nothingToHide"},
    {ReleaseReason::user, "user"},
    {ReleaseReason::emergency, "emergency"},
    {ReleaseReason::ttl, "ttl"},
    {ReleaseReason::watchdog, "watchdog"},
    {ReleaseReason::termination, "termination"},
    {ReleaseReason::signal, "signal"},
    {ReleaseReason::privacyGuard, "privacyGuard"},
    {ReleaseReason::ownIconLost, "ownIconLost"},
    {ReleaseReason::sessionInactive, "sessionInactive"},
    {ReleaseReason::probe, "probe"},
    {ReleaseReason::update, "update"},
}};

}  // namespace

std::string_view rawValue(ReleaseReason reason) {
    for (const auto& [candidate, name] : kNames) {
        if (candidate == reason) {
            return name;
        }
    }
    // A value missing from the table, such as one cast from an integer, yields an empty view
    // rather than a name.
    return {};
}

std::optional<ReleaseReason> parseReleaseReason(std::string_view raw) {
    for (const auto& [reason, name] : kNames) {
        // Matching is exact and case-sensitive: "User" or "nothing to hide" parse to none.
        if (name == raw) {
            return reason;
        }
    }
    return std::nullopt;
}

bool latchesStop(ReleaseReason reason) {
    return reason == ReleaseReason::user || reason == ReleaseReason::emergency;
}

}  // namespace ombrix
