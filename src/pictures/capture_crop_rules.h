// CaptureCropRules: whether one item's rectangle may be cut out of a picture of the whole menu bar.
//
// A crop is unsafe when it would also catch an item that must never be pictured, one of the bar's
// overflow buttons, or part of another item drawn over or under it (a stack), and whenever the bar's
// layout is not fully known. The item's own wrapper is in the list too, so an item that is itself never
// pictured, or itself part of a stack, is always unsafe.
//
// Pure functions over values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix::CaptureCropRules {

// One item of the bar as the menu bar agent's layout reading gives it.
struct Wrapper {
    Wrapper() = default;
    Wrapper(std::string key, Rect frame, bool isNeverCaptured, int64_t index = 0)
        : key(std::move(key)), frame(frame), isNeverCaptured(isNeverCaptured), index(index) {}

    // The item's identifier, or "pid" followed by the owner's process number when it has none, so
    // several unlabelled items of one app share it.
    std::string key;
    Rect frame;  // global top-left points
    // Its identifier was unreadable, or it is a system item that is never pictured.
    bool isNeverCaptured = false;
    // Its place in the reading: with the key, what tells one item from another.
    int64_t index = 0;

    bool operator==(const Wrapper&) const = default;
};

// The frames of every pair of different items (by key and place) that overlap by more than 2 pt across (both
// frames of each pair, in list order; an item in several stacks is listed several times).
std::vector<Rect> stackedFrames(const std::vector<Wrapper>& wrappers);

// Whether cutting `frame` out would catch what must not be pictured. `wrappers` is none when the layout
// reading failed; `hasEveryFrame` false when some item's frame is missing.
bool isUnsafe(const Rect& frame, const std::optional<std::vector<Wrapper>>& wrappers,
              const std::vector<Rect>& overflowButtonFrames, bool hasEveryFrame);

}  // namespace ombrix::CaptureCropRules
