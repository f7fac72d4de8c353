// Reveal rules: the values a notification showing is watched and held by, and the pure rules over them.
//
// While a hidden app's icon is shown for a notification, the revealer reads the bar again and again. These
// rules say which icons the person could see before (`BarRead::visibleKeys`), which of them the showing
// pushed into the overflow menu (`RevealWatch::observe`), whether the app's icon can really be seen
// (`RevealWatch::verdict`), whether a proxy beside the chevron has room (`hasRoom`), and, once the
// showing's time is over, whether something the person is doing holds it a little longer
// (`EndHold::holding`). The notification refresher's staleness rule (`isStale`) and its plan live here too,
// since they work on the same kind of data.
//
// Plain values and pure functions; may be used on any thread. Instants are monotonic seconds
// (`Moment::uptime`); frames are in the screen coordinates the revealer also gives notches in.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notifications/notification_limits.h"
#include "notifications/reveal_schedule.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix {

// One read of the icons drawn in the menu bar of a showing's display.
struct BarRead {
    struct Item {
        pid_t pid = 0;
        // The item's name without its position: the owner's name, "system" for system items, or
        // "pid <n>" when there is no name.
        std::string base;
        Rect frame;

        bool operator==(const Item&) const = default;
    };

    std::vector<Item> items;  // in bar order
    bool isComplete = false;
    bool hasOverflowButton = false;  // the system's « » is in the bar
    bool namesItems = false;         // the items carry names, so they can be told apart

    bool operator==(const BarRead&) const = default;

    // The base a reader gives an item of a process without a name.
    static std::string pidBase(pid_t pid);

    // The keys of the icons outside `excluding`: each is its base + "#" + how many earlier kept items had
    // the same base, so a key survives the reordering of unrelated icons.
    std::set<std::string> visibleKeys(const std::set<pid_t>& excluding) const;
    std::set<pid_t> pids() const;
    // The frames of the items drawn by `processes`, in bar order.
    std::vector<Rect> frames(const std::set<pid_t>& processes) const;
};

// The judgement of one read for a showing. The raw values are what the revealer logs and counts by.
// A bar that is not drawn where the icon is gets `barHidden`; `unjudged` is left for a showing whose
// reveal never took effect.
enum class RevealVerdict : int {
    shown = 0,
    notDrawn = 1,
    behindNotch = 2,
    squashed = 3,
    chevronPushed = 4,
    iconPushed = 5,
    barHidden = 6,
    unjudged = 7,
};
// The revealer's name for the answer of its watch: the same cases.
using RevealOutcome = RevealVerdict;

// The verdict's text in logs and as a counter key; empty for `shown`.
const char* text(RevealVerdict verdict);

// Whether a frame lies under one of the notches: its horizontal middle at or right of the notch's left
// edge and left of its right edge, and the two overlapping vertically.
bool isUnderNotch(const Rect& frame, const std::vector<Rect>& notches);

// What the revealer remembers between reads of one showing (macOS 27 and later).
struct RevealWatch {
    // How many reads in a row a key must be missing, beyond this, to count as pushed into « ».
    static constexpr int kDisplacedAfter = 2;
    // How many reads in a row without the chevron push it out of sight.
    static constexpr int kChevronPushedAfter = 3;
    // A visible icon narrower than this is squashed (points).
    static constexpr double kNarrowestVisible = 6;

    // The keys of the icons visible before the showing began, the app's own and other excluded
    // processes left out; empty when that read did not name its items.
    std::set<std::string> visibleBefore;
    bool chevronDrawnBefore = false;
    // For each key of `visibleBefore`: reads in a row it has been missing while « » showed.
    std::map<std::string, int> missing;
    // Keys missing for more than `kDisplacedAfter` reads in a row; they never leave.
    std::set<std::string> displaced;
    int chevronMissing = 0;

    bool operator==(const RevealWatch&) const = default;

    // Takes in one read: `visibleKeys` none when the read does not name its items (then only the chevron
    // count changes).
    void observe(const std::optional<std::set<std::string>>& visibleKeys, bool overflowShown,
                 bool chevronDrawn);

    // The verdict on a read: `frames` of the app's icons in it, the display's notches, whether the bar
    // shows at the showing's place. First match: bar not shown, chevron pushed, nothing drawn, all behind
    // a notch, squashed, an icon pushed, else shown.
    RevealVerdict verdict(const std::vector<Rect>& frames, const std::vector<Rect>& notches,
                          bool barShown) const;
};

// Whether a proxy or icon frame fits: both frames real, the display containing the frame, and the frame
// not under a notch.
bool hasRoom(const Rect& frame, const Rect& display, const std::vector<Rect>& notches);

// Why a showing winds down before its time is over.
struct RevealWindDown {
    std::string reason;
    bool isUrgent = false;

    bool operator==(const RevealWindDown&) const = default;

    // The wind-down after a further reason: a later urgent reason replaces a non-urgent one (keeping
    // nothing else of it); otherwise the first reason stays.
    static RevealWindDown merged(const std::optional<RevealWindDown>& current, const RevealWindDown& next);
};

// What the revealer observes at the moment a showing's time is over; read fresh each time.
struct HoldInputs {
    bool hasAppMenu = false;      // a menu or window of the showing's app is open
    bool menuIsIndirect = false;  // that menu is known only indirectly
    bool panelOpen = false;
    bool pointerNear = false;              // the pointer is in the bar near the icon
    bool buttonDown = false;               // a mouse button is pressed while the pointer is near
    bool otherMenu = false;                // another menu is being tracked
    std::optional<double> sinceOtherHold;  // seconds since the last hold other than the pointer's
    bool isUrgent = false;                 // the showing's wind-down is urgent

    bool operator==(const HoldInputs&) const = default;
};

// Why an ended showing is held a little longer, in this order.
struct EndHold {
    enum Kind { appMenu, panel, pointer };

    static const char* text(Kind kind);
    // From its text; any other text gives none.
    static std::optional<Kind> fromText(const std::string& text);

    // The hold at `overtime` seconds past the earlier of the wind-down's start and the schedule's end;
    // none when nothing holds the showing and it ends now.
    static std::optional<Kind> holding(const HoldInputs& inputs, double overtime,
                                       const NotificationLimits& limits);
};

// The refresher's staleness: an app whose badge changed after one of its icons was pictured (or with an
// icon never pictured), unless that change was already tried.
bool isStale(const std::optional<Date>& changedAt, const std::vector<std::optional<Date>>& capturedAt,
             const std::optional<Date>& lastTried);

// The notification refresher's plan: what shows, what it leased, what settled.
template <typename Element>
struct RefreshPlan {
    std::vector<Element> showing;
    std::vector<Element> leased;
    std::vector<Element> settled;

    bool operator==(const RefreshPlan&) const = default;
};

}  // namespace ombrix
