// The window server's window list.
//
// Thread-safe; the scanner reads it off the main thread. Entries come front to back. Every field of an
// entry is optional because the window server may leave any key out or give it the wrong type; readers
// skip what they cannot use.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

using WindowNumber = uint32_t;

struct WindowInfo {
    std::optional<WindowNumber> number;  // "kCGWindowNumber", stable per window
    std::optional<pid_t> ownerPID;       // "kCGWindowOwnerPID"
    std::optional<std::string> ownerName;
    std::optional<int> layer;
    std::optional<Rect> bounds;  // window-server coordinates
    std::optional<double> alpha;
    std::optional<bool> isOnScreen;  // "kCGWindowIsOnscreen"; left out for windows not on screen
    std::optional<std::string> name;

    bool operator==(const WindowInfo&) const = default;
};

enum class WindowListOption : uint32_t {
    all = 0,
    onScreenOnly = 1,
    onScreenAboveWindow = 2,
    onScreenExcludingDesktop = 17,
};

enum class WindowLevelKey {
    desktop = 2,
    mainMenu = 8,
    status = 9,
    popUpMenu = 11,
    cursor = 19,
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The window list, or none when it cannot be read. `relativeTo` is the window for
    // `onScreenAboveWindow` (0 otherwise).
    virtual std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option,
                                                                  WindowNumber relativeTo = 0) const = 0;
    virtual int windowLevel(WindowLevelKey key) const = 0;
};

}  // namespace ombrix
