// Distances from the four edges of a rectangle, in points; negative values reach outside it.
#pragma once

namespace ombrix::ui {

// A set of edges, for modifiers that apply to some of them.
enum class Edges : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};

constexpr Edges operator|(Edges a, Edges b) {
    return static_cast<Edges>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(Edges set, Edges edge) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(edge)) == static_cast<unsigned>(edge);
}

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static constexpr EdgeInsets all(double length) { return {length, length, length, length}; }
    // `length` on each edge of `edges`, 0 elsewhere.
    static constexpr EdgeInsets on(Edges edges, double length) {
        return {contains(edges, Edges::top) ? length : 0, contains(edges, Edges::leading) ? length : 0,
                contains(edges, Edges::bottom) ? length : 0, contains(edges, Edges::trailing) ? length : 0};
    }

    constexpr double horizontal() const { return leading + trailing; }
    constexpr double vertical() const { return top + bottom; }

    constexpr bool operator==(const EdgeInsets&) const = default;
};

}  // namespace ombrix::ui
