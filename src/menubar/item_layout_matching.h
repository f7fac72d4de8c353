// ItemLayoutMatching: pairing app items with their status windows. This header holds the one value the
// bar scan hands the matching: which process owns the status windows of app items.
#pragma once

#include <sys/types.h>
#include <optional>
#include <variant>

namespace ombrix::ItemLayoutMatching {

struct WindowOwner {
    // One process owns every app item's status window (Control Center from macOS 26); the pid is absent
    // when that process does not run.
    struct Process {
        std::optional<pid_t> pid;
        bool operator==(const Process&) const = default;
    };
    // Each item's status window belongs to the app that owns the item (below macOS 26).
    struct ItemApp {
        bool operator==(const ItemApp&) const = default;
    };

    std::variant<Process, ItemApp> kind = ItemApp{};

    static WindowOwner process(std::optional<pid_t> pid) { return WindowOwner{Process{pid}}; }
    static WindowOwner itemApp() { return WindowOwner{ItemApp{}}; }

    bool operator==(const WindowOwner&) const = default;
};

}  // namespace ombrix::ItemLayoutMatching
