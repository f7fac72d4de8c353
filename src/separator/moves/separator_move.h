// SeparatorMove: one planned move across the divider: what moves, the side it must end on, and the
// points where the drag presses and releases (top-left screen coordinates). A plain value; the planning
// rules make it and the drags carry it out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "runtime/geometry.h"
#include "separator/moves/separator_side.h"

namespace ombrix {

struct SeparatorMove {
    // What a move or a geometry question is about: an icon by its key, or the program's own chevron.
    // Equal by kind and key; the chevron carries no key.
    struct Subject {
        enum class Kind { item, chevron };

        Kind kind = Kind::chevron;
        std::string key;

        static Subject item(std::string key) { return Subject{Kind::item, std::move(key)}; }
        static Subject chevron() { return Subject{}; }
        bool isChevron() const { return kind == Kind::chevron; }

        bool operator==(const Subject&) const = default;
    };

    Subject subject;
    SeparatorSide destination = SeparatorSide::right;
    Point start;  // the middle of the subject's frame
    Point end;

    bool operator==(const SeparatorMove&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::SeparatorMove::Subject> {
    std::size_t operator()(const ombrix::SeparatorMove::Subject& subject) const noexcept {
        return subject.isChevron() ? 0x5eb1c4e7u : std::hash<std::string>{}(subject.key);
    }
};
