// A month of a person's use of a crowded Mac, as a schedule of what happens when: for long runs that
// check that a program living in the bar does not grow with the days.
//
// The Mac has 40 apps that show 60 status items (20 apps two, 20 apps one), symbols without titles on a
// 2560-point display beside a second, smaller one. Every day the person wakes the Mac and, one event every
// few minutes (the pace), some apps quit and start again (one of them on the pid the other freed, as macOS
// hands pids out again), icons go away and come back, apps are hidden and shown again, the panel and
// hidden icons' menus are opened, a badge comes on an app's Dock tile and goes, a banner shows; then the
// Mac sleeps until the next day (its clocks jump ahead; nothing runs meanwhile). Some days bring more: a
// display moves, the Dock restarts, another user takes the console for a while, an exam locks the Mac,
// the program's main thread stalls, and once a week the program is quit and opened again. Each of those
// also comes on the first day, so that what the program builds once for it exists before the month is
// measured; the quit and relaunch twice, as the first process of a run starts on memory nothing used.
//
// `day(i)` is the same for the same `i` on every run. The events of the person with the program (hiding,
// showing, the panel, opening a hidden icon, the stall, the weekly relaunch) are the runner's to carry
// out, through the program's own surfaces; `apply` carries out the rest on the world. Main thread.
#pragma once

#include <sys/types.h>
#include <deque>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "sim/sim_scenario.h"

namespace ombrix {

class SimWorld;

class SimMonth {
public:
    static constexpr int kApps = 40;
    static constexpr int kAppsWithTwoItems = 20;
    static constexpr int kDays = 30;
    static constexpr Duration kDay = std::chrono::hours(24);
    // How far apart the person's events of a day are, unless the month is told otherwise: time for
    // what each sets off (a scan, an apply, a menu that closes by itself) and for the program's periodic
    // work to run many times in between.
    static constexpr Duration kPace = std::chrono::minutes(2);

    enum class Kind {
        // On the world.
        quitApp,           // the app quits; its pid becomes free
        launchApp,         // the app starts again with a new pid
        launchOnFreedPID,  // the app starts again with the pid the app that quit first freed
        iconDisappears,    // the app's first icon goes away
        iconAppears,       // and comes back
        badge,             // a badge on the app's Dock tile
        clearBadge,
        banner,              // a notification banner shows
        sleepUntilTomorrow,  // the Mac sleeps until the day is over
        moveDisplay,         // the second display moves to the other side of the main one
        dockRestart,
        switchUserAway,
        switchUserBack,
        examBegins,
        examEnds,
        // The person with the program, or the program itself.
        hideApp,
        showApp,
        openPanel,
        openHiddenIcons,  // each hidden icon of the panel opens in turn
        stallMainThread,
        quitAndRelaunchProgram,
    };

    struct Event {
        Duration at;  // since the day began
        Kind kind;
        std::string app;  // the bundle identifier, for events of one app
    };

    explicit SimMonth(OSVersion version, Duration pace = kPace);

    const SimScenario& scenario() const { return scenario_; }
    // The bundle identifier of app `index` (0 to kApps - 1).
    static std::string appID(int index);
    // The events of day `index` in order of `at`, every one inside the day.
    std::vector<Event> day(int index) const;
    // Carries out a world event; false for the events of the person with the program, and for an event
    // the world refused (an app that was not running, no free pid).
    bool apply(SimWorld& world, const Event& event);
    // Whether the runner, not `apply`, carries out events of this kind.
    static bool isProgramEvent(Kind kind);

private:
    const SimAppSpec* appSpec(const std::string& bundleIdentifier) const;

    SimScenario scenario_;
    // Pids of apps that quit since an app last started on one, oldest first.
    std::deque<pid_t> freedPIDs_;
    bool dockPinned_ = false;
    bool secondDisplayRight_ = true;
    Duration pace_;
};

}  // namespace ombrix
