// ItemLayoutMatching: pairing app status items with their status windows below macOS 27, where an
// icon's Accessibility element (what the app reports) and its status window (what the window server
// draws) are separate and nothing in either says which belongs to which. Items and windows are paired by
// how their frames overlap; the pairs become the bar as the divider sees it (`BarLayoutRead`).
//
// The status-window bar scan runs `match` and `barLayoutRead` on the scanner's queue; the divider
// refreshes a read's frames many times during a move (`BarLayoutRead::refreshingFrames`); icon pictures
// run `match` alone to find an icon's window. Every function is pure over values and runs wherever its
// caller runs. Rectangles are window-server coordinates; `bars` are the display rectangles, and the
// window tests are `StatusWindow::isItemCandidate` and `StatusWindow::isInMenuBar`.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "menubar/bar_context.h"
#include "menubar/bar_layout_read.h"
#include "menubar/status_window.h"
#include "menubar/system_item_units.h"
#include "runtime/geometry.h"

namespace ombrix::ItemLayoutMatching {

// Which process owns the status windows of app items.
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

// One app status item: its process and its index among that process's items.
struct Ref {
    pid_t pid = 0;
    int64_t index = 0;

    auto operator<=>(const Ref&) const = default;
    bool operator==(const Ref&) const = default;
};

// An item with the frame its app reports ("AXPosition", "AXSize").
struct Record {
    Ref ref;
    std::optional<Rect> frame;

    bool operator==(const Record&) const = default;
};

// One possible pair.
struct Candidate {
    StatusWindow window;
    Ref ref;
    double share = 0;        // horizontal overlap over the width of the union of both extents
    double containment = 0;  // horizontal overlap over the narrower width (at least 1)
    double overlap = 0;      // horizontal overlap, points
    double distance = 0;     // between the horizontal centres, points
};

// Which of two candidates is paired first: the greater share, then the greater overlap, the nearer
// centre, the lower window id, the lower pid, the lower index. The containment takes no part.
bool comesFirst(const Candidate& a, const Candidate& b);

struct Match {
    std::map<Ref, StatusWindow> assignments;
    std::vector<StatusWindow> ownWindows;  // the program's own, in window-list order
    // Windows in a bar that no item took, left to right (equal left edges by id).
    std::vector<StatusWindow> unmatched;
    std::map<Ref, double> containments;  // of each assignment
};

// Pairs each record with at most one window and each window with at most one record. A window is the
// program's own when `ownPID` owns it or it draws one of `ownFrames` (within 2 points of its left edge
// and width); those are never paired. A pair needs a candidate window, a record frame that is a finite,
// non-empty rectangle, the owner test, vertical overlap, and a horizontal overlap of at least half the
// narrower width.
Match match(const std::vector<StatusWindow>& windows, const std::vector<Record>& records, pid_t ownPID,
            const std::vector<Rect>& ownFrames, const WindowOwner& owner, const std::vector<Rect>& bars);

// The records worth matching: all of them when each app owns its windows; else those whose process
// answered (not in `excluding`).
std::vector<Record> matchableRecords(const std::vector<Record>& records, const std::set<pid_t>& excluding,
                                     const WindowOwner& owner);

// One matched app item as the bar scan hands it to the layout read.
struct Entry {
    std::string key;  // the item key's text form
    pid_t pid = 0;
    std::optional<std::string> bundleID;  // of the item's owner
    std::string ownerID;                  // the key owner, which begins `key`
    std::optional<std::string> identifier;
    StatusWindow window;
    double share = 0;  // the pair's containment as the matching reported it, 0 when none

    bool operator==(const Entry&) const = default;
};

// What the layout read needs to recognise macOS system items.
struct UnitInput {
    std::optional<OSVersionFlags> version;
    std::map<std::string, SystemItemUnits::Match> matches;  // by item key text
    std::map<std::string, uint32_t> rememberedUnitWindows;  // the previous read's, by unit id
    std::set<uint32_t> rememberedFixedWindows;              // the previous read's
    std::set<uint32_t> currentWindowIDs;                    // every window of the current list
};

// The least containment with which an item claims a system item unit's window.
inline constexpr double kUnitClaimContainment = 0.9;

// The bar as the divider sees it, from the entries (in item order) and the program's own windows (the
// matching's second result). `staleKeys` is left empty.
BarLayoutRead barLayoutRead(const std::vector<Entry>& entries, const std::vector<StatusWindow>& ownWindows,
                            const BarContext& context, const std::vector<Rect>& bars, const UnitInput& units);

}  // namespace ombrix::ItemLayoutMatching
