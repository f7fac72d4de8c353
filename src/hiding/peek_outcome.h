// PeekOutcome: the result of bringing one hidden icon beside the chevron: landed, with where, or refused,
// with why and whether the icon may have been left right of the divider (the next apply puts it back).
#pragma once

#include <optional>
#include <string>

#include "hiding/peek_landing.h"

namespace ombrix {

struct PeekOutcome {
    enum class Kind { landed, refused };

    Kind kind = Kind::refused;
    std::optional<PeekLanding> landing;  // landed
    std::string reason;                  // refused
    bool leftShown = false;              // refused

    static PeekOutcome landedAt(PeekLanding landing) { return {Kind::landed, std::move(landing), {}, false}; }
    static PeekOutcome refused(std::string reason, bool leftShown) {
        return {Kind::refused, std::nullopt, std::move(reason), leftShown};
    }
    bool isLanded() const { return kind == Kind::landed; }

    bool operator==(const PeekOutcome&) const = default;
};

}  // namespace ombrix
