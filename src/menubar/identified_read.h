// IdentifiedRead: every wrapper of the system menu bar agent with the Accessibility identifier that
// names the system item inside it ("com.apple.menuextra…" or a live activity's pill), in the agent's
// order, and how complete the read was. The system item learner and icon pictures use it to tell system
// items apart. Plain values.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "runtime/geometry.h"

namespace ombrix {

struct IdentifiedWrapper {
    pid_t pid = 0;  // owner of the wrapper's contents
    Rect frame;     // Accessibility coordinates
    // The first identifier in the wrapper's subtree with a system item prefix.
    std::optional<std::string> identifier;
    // A read needed to find the identifier failed, so an absent identifier may still exist.
    bool identifierUnread = false;

    bool operator==(const IdentifiedWrapper&) const = default;
};

struct IdentifiedRead {
    std::vector<IdentifiedWrapper> wrappers;  // bar windows in order, the wrappers of each in order
    std::vector<Rect> overflowButtonFrames;   // without repeats, in the order found
    bool isComplete = false;                  // no read failed
    bool hasEveryFrame = false;               // no bar's children and no wrapper's frame failed to read
    std::optional<AXError> firstFailure;      // the first failure met, in walk order

    bool operator==(const IdentifiedRead&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::IdentifiedWrapper> {
    std::size_t operator()(const ombrix::IdentifiedWrapper& wrapper) const noexcept;
};
