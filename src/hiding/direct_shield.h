// DirectShield: on macOS 15 a direct move posts its ⌘-press and release at the session tap too, and
// those copies land at the top-left corner of the screen, where the Apple menu lies. The shield raises
// a tiny, nearly transparent panel of the program's own (`ShieldPanel`) over that spot for the duration
// of the move, so the copies of the program's presses reach it instead of whatever lies there. It says
// whether the shield is really up and uncovered before the move posts, keeps it up until every posted
// press has arrived (at most 2 s after it was posted), and then takes it down.
//
// Threads. `show`, `lower`, the take-down task, the token and the panel belong to the main thread.
// `coveringWindowLevel` reads only the window list and may run on any thread. The list of presses on
// their way (`pressesInFlight`) is shared with the direct move, which records presses from its own task:
// every access takes the list's own mutex, and no other lock is taken while it is held.
//
// Ownership. The application makes one shield and keeps it for the life of the process; the direct move
// reaches it through the environment. The panel is made on first use and never closed. The take-down
// task holds the shield weakly.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "hiding/shield_panel.h"
#include "platform/screens.h"
#include "platform/status_bar.h"
#include "platform/window_list.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

class DirectShield : public std::enable_shared_from_this<DirectShield> {
public:
    // The strip over the press point: this wide, centred on it.
    static constexpr double kWidth = 12;
    // Without a press point the shield covers this one, at the Apple menu.
    static constexpr Point kDefaultPressPoint{4, 1};
    // A press still on its way holds the shield for at most this long after it was posted.
    static constexpr Duration kPressLifetime = std::chrono::seconds(2);
    // How often the take-down looks for presses still on their way.
    static constexpr Duration kTakeDownPoll = milliseconds(5);
    // An arrived press this close to a recorded timestamp is that press.
    static constexpr uint64_t kMatchNanoseconds = 1'000'000;
    // The bounds are narrowed by this on the left and right before the press point is looked for.
    static constexpr double kBoundsInset = 2;
    // Windows this transparent or more cover nothing.
    static constexpr double kTransparentAlpha = 0.01;

    // Returned when the shield goes up.
    struct Shield {
        WindowNumber windowNumber = 0;
        // The point, global coordinates, that the shield covers and the cover check looks at.
        Point pressPoint;
        uint64_t token = 0;

        bool operator==(const Shield&) const = default;
    };

    // What lies at the press point.
    struct Clear {
        bool operator==(const Clear&) const = default;
    };
    struct NotUp {
        bool operator==(const NotUp&) const = default;
    };
    struct OtherAppMenu {
        bool operator==(const OtherAppMenu&) const = default;
    };
    struct Covered {
        int level = 0;
        bool operator==(const Covered&) const = default;
    };
    using Cover = std::variant<Clear, NotUp, OtherAppMenu, Covered>;

    // A press of the program's on its way to the shield.
    struct PendingPress {
        uint64_t timestamp = 0;  // uptime nanoseconds, as set on the event
        Instant postedAt;

        bool operator==(const PendingPress&) const = default;
    };

    struct Services {
        std::shared_ptr<Windows> windows;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<StatusBar> statusBar;
        std::shared_ptr<WindowList> windowList;
        pid_t ownPID = 0;
    };

    static std::shared_ptr<DirectShield> make(Services services);
    ~DirectShield();
    DirectShield(const DirectShield&) = delete;
    DirectShield& operator=(const DirectShield&) = delete;

    // Places the shield over `at` (global coordinates; none: the top-left corner of the first screen)
    // and orders it in. None without screens, without a window number, or while the panel stands
    // elsewhere and a press younger than 2 s is still on its way.
    std::optional<Shield> show(std::optional<Point> at);
    // Whether the shield window is up at the press point and nothing covers it. Any thread.
    Cover coveringWindowLevel(WindowNumber shield, Point pressPoint) const;
    // Asks the shield placed under `token` to come down once no press younger than 2 s is on its way;
    // a token of an older placement is ignored. The take-down polls every 5 ms; a newer `show` cancels it.
    void lower(uint64_t token);

    // The direct move records each press just before it posts it, with the timestamp set on the event.
    void recordPress(uint64_t timestamp);
    // A press that reached the shield: removes the recorded press it belongs to.
    void pressArrived(uint64_t timestamp);
    // Some press recorded less than 2 s ago has not arrived yet.
    bool hasPendingPress() const;
    // A copy of the presses on their way, oldest first.
    std::vector<PendingPress> pressesInFlight() const;

    // The panel, once `show` has made it.
    const ShieldPanel* panel() const { return panel_.get(); }
    ShieldPanel* panel() { return panel_.get(); }
    uint64_t token() const { return token_; }

private:
    explicit DirectShield(Services services);
    static Task<void> takeDown(std::weak_ptr<DirectShield> weak);
    bool hasYoungPressLocked(Instant now) const;

    const Services services_;
    mutable std::mutex pendingMutex_;
    std::vector<PendingPress> pending_;  // guarded by pendingMutex_
    uint64_t token_ = 0;
    bool takeDownRequested_ = false;
    std::optional<TaskHandle> takeDownTask_;
    std::unique_ptr<ShieldPanel> panel_;
    Logger log_;
};

}  // namespace ombrix
