// OpenerPresses: an icon pressed through Accessibility and what the press opened: the evidence wait, a
// late look at a press that showed nothing in time, where what opened landed (Escape for a menu the
// person cannot use) and learning which apps place their menus at their icons themselves.
//
// Thread and ownership. Main thread. The opener owns the one instance; its strategies hold it weakly.
// A press runs on a thread of its own and nobody waits for it: an app busy in its press handler may
// return long after its menu is open, and the evidence wait must start at the press, not when the call
// returns. The call's error decides nothing; the evidence alone does. Escape carries no event tag of the
// program's: to the app it is the person's key.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "menubar/ax_element.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "opening/menu_placement.h"
#include "opening/open_attempt.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_reads.h"
#include "opening/reveal_lease.h"
#include "platform/quartz_events.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

class OpenerPresses {
public:
    // A press that showed something only after the strategies ended: whose press it was, what opened.
    struct LateOpen {
        OpenStrategy strategy = OpenStrategy::pressHidden;
        MenuSessionMonitor::Evidence evidence;
    };
    // What a press or a click compares against: every window on screen, and the app's own windows.
    struct WindowsBefore {
        std::set<uint32_t> onScreen;
        std::set<uint32_t> app;
    };

    struct Services {
        // The evidence, and the learned self-placing apps.
        std::shared_ptr<MenuSessionMonitor> sessions;
        std::shared_ptr<OpenStrategyStore> strategies;
        // The running apps Escape may go to (none while the program is still being built), and the
        // program's own pid, which never gets it.
        std::shared_ptr<RunningAppsMonitor> running;
        pid_t ownPID = 0;
        std::shared_ptr<QuartzEvents> quartzEvents;
        // The macOS system item an icon is ("system:…"), none for an app's own icon.
        std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID;
        // Every screen with its menu bar strip, top-left coordinates.
        std::function<std::vector<MenuPlacement::Display>()> currentDisplays;
    };

    // How long a press waits for what it opens.
    static constexpr Duration kEvidenceWait = milliseconds(600);
    // A misplaced menu may still move into place for this long, looked at this often.
    static constexpr Duration kPlacementWatch = milliseconds(500);
    static constexpr Duration kPlacementPoll = milliseconds(50);
    // A menu reaching this close to the left edge of the icon beside the chevron is the icon's.
    static constexpr double kPeekReach = 40;
    // How long a menu sent Escape has to close.
    static constexpr Duration kEscapeCloseWait = milliseconds(500);
    static constexpr uint16_t kEscapeKeyCode = 53;
    // A late open keeps its icon revealed this much longer.
    static constexpr Duration kLateOpenLease = std::chrono::seconds(60);
    // Where a menu settled is judged this long after it opened.
    static constexpr Duration kSelfPlacingDelay = milliseconds(500);
    // The queue each detached press runs on: a blocked press holds up nothing else.
    static constexpr const char* kPressQueue = "com.velmorn.ombrix.opener-press";
    // The labels of opens whose log lines name no pids, frames or keys: one for a notification, and
    // one of a macOS system item.
    static constexpr const char* kQuietLabel = "a shown app";
    static constexpr const char* kSystemItemLabel = "a system item";

    OpenerPresses(Services services, OSVersionFlags flags, std::shared_ptr<OpenerReads> reads);
    OpenerPresses(const OpenerPresses&) = delete;
    OpenerPresses& operator=(const OpenerPresses&) = delete;
    OpenerPresses(OpenerPresses&&) = delete;
    OpenerPresses& operator=(OpenerPresses&&) = delete;

    // The action that stands for the click: "AXShowMenu" for a right click when offered; "AXPress" for a
    // left click when offered or when nothing is listed; else none. Pure.
    static std::optional<std::string> actionName(OpenAction action, const std::vector<std::string>& offered);
    // Performs `action` on `element` once and logs what it returned and how long it took. Blocks the
    // calling thread for as long as the app takes; any thread.
    static void performAction(const std::string& action, const AXElement& element, const std::string& label,
                              const Logger& log);
    // `performAction` on a thread of its own, without waiting for it.
    void pressDetached(std::string action, AXElement element, std::string label) const;
    // Every window on screen and the app's own windows, before a press or a click.
    Task<WindowsBefore> windowsBefore(MenuBarItem item);
    // Presses the live item and waits `within` for evidence; judges where it opened. `opened` hands
    // `lease` on; `failed` when nothing opened (leaving an unanswered press in the attempt) or it opened
    // in the wrong place; `cancelled`.
    Task<StrategyResult> pressAndAwaitEvidence(OpenerReads::LiveItem live, std::string action,
                                               OpenStrategy strategy, Duration within,
                                               std::shared_ptr<RevealLease> lease, OpenAttempt& attempt);
    // Presses the item revealed under `lease` as `revealThenClick`, handing the lease on when it opens;
    // none when the item does not offer the action.
    Task<std::optional<StrategyResult>> pressRevealed(OpenAttempt& attempt,
                                                      std::shared_ptr<RevealLease> lease);
    // One look at whether the unanswered press opened something by now; consumes the press. `opened`
    // by that press's strategy with `lease` extended, or none.
    Task<std::optional<StrategyResult>> lateOpen(OpenAttempt& attempt, std::shared_ptr<RevealLease> lease);
    // After every strategy: whether the unanswered press opened something within `within` (one look for
    // zero); consumes the press. For an icon proven undrawn only an app's window or a closed window
    // counts.
    Task<std::optional<LateOpen>> lateOpenWatch(OpenAttempt& attempt, Duration within);
    // Why what opened is misplaced, or none; closes a misplaced menu with Escape and marks the attempt.
    Task<std::optional<std::string>> checkPlacement(MenuSessionMonitor::Evidence evidence,
                                                    OpenAttempt& attempt);
    // Posts Escape to `pid` and to the evidence's other owners, waits for the menu to close and logs it.
    Task<void> sendEscape(MenuSessionMonitor::Evidence closing, pid_t pid, std::string label,
                          std::string reason);
    // On macOS 27, after an opened primary press: judges 500 ms later whether the app placed what
    // opened at its icon and notes it in the strategy store. Returns at once.
    Task<void> learnSelfPlacing(StrategyResult result, std::optional<Rect> itemFrame,
                                const OpenAttempt& attempt);

    // "awayFromBar(gap: 52.0)", "atItem", ...
    static std::string verdictText(const MenuPlacement::Verdict& verdict);
    // Whether an open with this label names no pids and frames.
    static bool isTerseLabel(const std::string& label);
    // Where the item's app lies: the enclosing app of a helper, else its own bundle.
    static std::optional<std::string> appPath(const MenuBarItem& item);

private:
    Services services_;
    OSVersionFlags flags_;
    std::shared_ptr<OpenerReads> reads_;
    Logger log_;
};

}  // namespace ombrix
