// QuietRule: which quiet-bar verdict an apply waits for before the divider moves icons.
//
// The hiding controller picks it and hands it to the mechanism in every `HidingTarget`; the separator
// judges the bar by it. It lives here with the target, since the separator builds on hiding and never
// the other way round.
#pragma once

#include <optional>
#include <string_view>

namespace ombrix {

enum class QuietRule {
    requested,  // a change the person asked for is recent
    automatic,
};

constexpr std::string_view rawValue(QuietRule rule) {
    return rule == QuietRule::requested ? "requested" : "automatic";
}

constexpr std::optional<QuietRule> parseQuietRule(std::string_view raw) {
    if (raw == "requested") {
        return QuietRule::requested;
    }
    if (raw == "automatic") {
        return QuietRule::automatic;
    }
    return std::nullopt;
}

}  // namespace ombrix
