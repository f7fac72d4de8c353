// WindowRecord: one entry of the window server's on-screen window list, as the menu session monitor,
// the divider and the opener read it. A plain value; any thread.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_list.h"
#include "runtime/geometry.h"

namespace ombrix {

struct WindowRecord {
    uint32_t id = 0;
    pid_t ownerPID = 0;
    std::optional<std::string> ownerName;
    int layer = 0;     // 0 when the entry has none
    Rect bounds;       // window-list coordinates (top-left origin, y down)
    double alpha = 1;  // fully opaque when the entry has none

    // One window-list entry; none without a number, an owner or bounds.
    static std::optional<WindowRecord> make(const WindowInfo& info);
    // The on-screen windows without desktop elements, front to back; empty when the list cannot be read.
    static std::vector<WindowRecord> onScreen(const WindowList& windowList);

    // Shown at all: a window faded to this alpha or below counts as gone.
    bool isVisible() const { return alpha > kGoneAlpha; }
    // Owned by the window server itself (its owner name reads "WindowServer" once spaces are removed).
    bool isWindowServers() const;

    static constexpr double kGoneAlpha = 0.01;

    bool operator==(const WindowRecord&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::WindowRecord> {
    std::size_t operator()(const ombrix::WindowRecord& record) const noexcept;
};
