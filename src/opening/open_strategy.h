// OpenStrategy: the three ways the opener opens a hidden icon's menu, and the order it tries them in.
//
// - `pressHidden`: the icon's Accessibility press, where the icon is, without revealing it;
// - `revealThenClick`: reveal the icon with a lease and post a click at its centre;
// - `revealForClick`: reveal it with a short lease and let the person click it.
//
// The raw value of a strategy is its case name; log lines and the stored learned strategies use it.
// Pure; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrix {

enum class OpenStrategy {
    pressHidden,
    revealThenClick,
    revealForClick,
};

// Every strategy, in declaration order.
inline constexpr std::array<OpenStrategy, 3> kAllOpenStrategies{
    OpenStrategy::pressHidden, OpenStrategy::revealThenClick, OpenStrategy::revealForClick};

// The case name.
std::string_view rawValue(OpenStrategy strategy);
// None for a text that names no strategy.
std::optional<OpenStrategy> parseOpenStrategy(std::string_view raw);

// The strategies of one open, in the order to try them. Without clicks (`allowsClick` false) the base
// order leaves out `revealThenClick`; a learned strategy goes first, except that a learned
// `revealForClick` still lets a posted click try before the person is asked to click.
std::vector<OpenStrategy> openStrategyOrder(std::optional<OpenStrategy> learned, bool allowsClick);

}  // namespace ombrix
