/*
 * Converts strategies to and from their stored names through one shared table. It also builds one
 * open's try order from whether clicks are allowed and from any learned strategy.
 */
#include "opening/open_strategy.h"

#include <algorithm>
#include <utility>

namespace ombrix {

namespace {

// This single table serves both directions; a case left out of it gives an empty name and can
// never be parsed.
constexpr std::array<std::pair<OpenStrategy, std::string_view>, 3> kNames{{
    {OpenStrategy::pressHidden, "pressHidden"},
    {OpenStrategy::revealThenClick, "revealThenClick"},
    {OpenStrategy::revealForClick, "revealForClick"},
}};

}  // namespace

std::string_view rawValue(OpenStrategy strategy) {
    for (const auto& [candidate, name] : kNames) {
        if (candidate == strategy) {
            return name;
        }
    }
    // Reached only by a value absent from the table.
    return {};
}

std::optional<OpenStrategy> parseOpenStrategy(std::string_view raw) {
    for (const auto& [strategy, name] : kNames) {
        // The match is exact and case-sensitive, so a name stored in another case does not parse.
        if (name == raw) {
            return strategy;
        }
    }
    return std::nullopt;
}

std::vector<OpenStrategy> openStrategyOrder(std::optional<OpenStrategy> learned, bool allowsClick) {
    std::vector<OpenStrategy> base;
    if (allowsClick) {
        base = {OpenStrategy::pressHidden, OpenStrategy::revealThenClick, OpenStrategy::revealForClick};
    } else {
        base = {OpenStrategy::pressHidden, OpenStrategy::revealForClick};
    }
    // A learned strategy that is not in the base order, such as `revealThenClick` when clicks are
    // off, is ignored.
    if (!learned || std::find(base.begin(), base.end(), *learned) == base.end()) {
        return base;
    }
    // A click the program posts itself costs the person nothing; asking them to click comes after it.
    if (*learned == OpenStrategy::revealForClick && allowsClick) {
        // For example, a learned `revealForClick` with clicks allowed moves the press to the end
        // instead of putting `revealForClick` first.
        return {OpenStrategy::revealThenClick, OpenStrategy::revealForClick, OpenStrategy::pressHidden};
    }
    // Otherwise the learned strategy leads and the rest keep base order: a learned
    // `revealThenClick` gives `revealThenClick`, `pressHidden`, `revealForClick`.
    std::vector<OpenStrategy> order{*learned};
    std::copy_if(base.begin(), base.end(), std::back_inserter(order),
                 [&](OpenStrategy strategy) { return strategy != *learned; });
    return order;
}

}  // namespace ombrix
