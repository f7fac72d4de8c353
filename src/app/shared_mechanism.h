// SharedMechanism: the one hiding mechanism of a running program as its entry receives it, with, below
// macOS 27, the divider's view of the neighbours the program builds after it (`DividerNeighbours`),
// which the object graph sets once it has built them. A mechanism made elsewhere (tests, a stand-in)
// comes without neighbours; none is a program that hides nothing.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>

#include "hiding/hiding_mechanism.h"

namespace ombrix {

class DividerNeighbours;

struct SharedMechanism {
    // Implicit, so that a caller hands a bare mechanism, or none, where a shared one is asked for.
    SharedMechanism() = default;
    SharedMechanism(std::nullptr_t) {}
    template <std::derived_from<HidingMechanism> Mechanism>
    SharedMechanism(std::shared_ptr<Mechanism> mechanism) : mechanism(std::move(mechanism)) {}
    SharedMechanism(std::shared_ptr<HidingMechanism> mechanism, std::shared_ptr<DividerNeighbours> neighbours)
        : mechanism(std::move(mechanism)), dividerNeighbours(std::move(neighbours)) {}

    std::shared_ptr<HidingMechanism> mechanism;
    std::shared_ptr<DividerNeighbours> dividerNeighbours;
};

}  // namespace ombrix
