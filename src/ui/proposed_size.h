// What a parent offers a child in layout: a width and a height, each of which may be unspecified.
//
// Layout follows proposal and response: a parent proposes a size, the child chooses its own size
// (which may differ from the proposal), and the parent places it. An unspecified dimension asks for the
// child's ideal size in it; 0 asks for its smallest and infinity for its largest, which is how stacks
// find out how flexible their children are.
#pragma once

#include <limits>
#include <optional>

#include "runtime/geometry.h"

namespace ombrix::ui {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    constexpr ProposedSize() = default;
    constexpr ProposedSize(std::optional<double> w, std::optional<double> h) : width(w), height(h) {}
    constexpr explicit ProposedSize(Size size) : width(size.width), height(size.height) {}

    static constexpr ProposedSize unspecified() { return ProposedSize(); }
    static constexpr ProposedSize zero() { return ProposedSize(0.0, 0.0); }
    static constexpr ProposedSize infinity() { return ProposedSize(kInfinity, kInfinity); }

    // The proposal with each unspecified dimension taken from `size`.
    constexpr Size replacingUnspecified(Size size) const {
        return Size{width.value_or(size.width), height.value_or(size.height)};
    }

    constexpr bool operator==(const ProposedSize&) const = default;
};

}  // namespace ombrix::ui
