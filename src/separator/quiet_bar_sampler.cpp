// One sample of how quiet the menu bar is, and the evidence a busy one leaves in the log.
#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "menubar/menu_session_monitor.h"
#include "menubar/session_activity.h"
#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/task.h"
#include "runtime/unicode.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/separator_policy.h"
#include "separator/quiet_bar_sampler.h"

namespace ombrix {

namespace {

// The normal window level, where app windows and some apps' popovers lie.
constexpr int kNormalLevel = 0;
// The layer at which a visible window confirms another app's menu while that app is tracking one.
constexpr int kPopUpMenuLevel = 101;
// An app's window is near its icon within this many points to either side.
constexpr double kNearIcon = 40;
// The bar's height when no own window tells it.
constexpr double kFallbackBarHeight = 50;
// Compared against owner names with their spaces removed, so "Window Server" matches as well.
constexpr const char* kWindowServerName = "WindowServer";

using separator_detail::now;

using separator_detail::points;

// None when no id is given or no window in the list carries it; the first match wins.
std::optional<StatusWindow> windowWithID(std::optional<uint32_t> id,
                                         const std::vector<StatusWindow>& windows) {
    if (!id) {
        return std::nullopt;
    }
    auto found =
        std::find_if(windows.begin(), windows.end(), [&](const StatusWindow& w) { return w.id == *id; });
    return found == windows.end() ? std::nullopt : std::optional<StatusWindow>(*found);
}

std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

QuietBarSampler::QuietBarSampler(Input input) : input_(std::move(input)) {}

std::string QuietBarSampler::windowText(const StatusWindow& window) {
    const Rect& frame = window.frame;
    return fmt::format("on screen {}, x {} y {} w {} h {}", window.isOnScreen ? "true" : "false",
                       points(frame.minX()), points(frame.minY()), points(frame.width()),
                       points(frame.height()));
}

QuietBarSampler::WatchedProcesses QuietBarSampler::watchedProcesses() const {
    WatchedProcesses watched;
    // Without a way to list apps, both the screen saver engine and Control Center stay unknown.
    if (!input_.runningApplications) {
        return watched;
    }
    // Both sides are lowered for the screen saver; Control Center's constant is already lowercase,
    // so the lowered bundle ID matches it directly.
    const std::string screenSaver = unicode::lowercased(kScreenSaverBundleID);
    for (const RunningApplicationRef& app : input_.runningApplications()) {
        if (!app) {
            continue;
        }
        const std::string bundleID = unicode::lowercased(app->bundleIdentifier().value_or(""));
        // If several engines are listed, the last one seen overwrites the earlier ones.
        if (bundleID == screenSaver) {
            watched.screenSaver =
                ScreenSaverEngine{app->processIdentifier(), app->isActive(), app->launchDate()};
        } else if (bundleID == kControlCenterBundleID) {
            watched.controlCenterPID = app->processIdentifier();
        }
    }
    return watched;
}

double QuietBarSampler::secondsSinceLastEvent(std::initializer_list<uint32_t> eventTypes) const {
    // Starts at infinity, so a list where every type answers NaN reports no event at all, and any
    // real age lowers it.
    double youngest = std::numeric_limits<double>::infinity();
    for (uint32_t type : eventTypes) {
        const double age = input_.hidState->secondsSinceLastEventType(type);
        // A negative age stays: it counts as just now, the safe side. Not a number is no answer.
        if (!std::isnan(age)) {
            youngest = std::min(youngest, age);
        }
    }
    return youngest;
}

Task<QuietBarSample> QuietBarSampler::quietSample(bool needsMoves, std::optional<BarLayoutRead> lastRead,
                                                  QuietRule rule,
                                                  std::function<std::optional<Date>()> sessionReturnedAt) {
    // sessionReturnedAt is called before each sample, so a return noted during the sleep reaches
    // the second one.
    QuietBarSample first = co_await sample(lastRead, sessionReturnedAt());
    // Only a requested change that needs moves gets the retry; any other rule, or an apply with no
    // moves, takes the first sample as it is.
    if (!needsMoves || rule != QuietRule::requested) {
        co_return first;
    }
    // No value from mouseUpWaitLeft means there is no mouse-up wait to sit out, so the first
    // sample stands.
    const std::optional<double> left = first.activity.mouseUpWaitLeft();
    if (!left) {
        co_return first;
    }
    // A cancelled sleep still leads to the second sample, which sees whatever the person did since.
    // Rounded up, so that the second sample is not taken a hair before the mouse-up is old enough.
    co_await sleepFor(std::chrono::ceil<std::chrono::microseconds>(seconds(*left)));
    co_return co_await sample(std::move(lastRead), sessionReturnedAt());
}

std::optional<std::string> QuietBarSampler::betweenDrags(Instant since, Point home) const {
    if (input_.pointerLocation) {
        if (const std::optional<Point> pointer = input_.pointerLocation()) {
            // Straight-line distance; a pointer 3 points right of home exceeds the 2-point slack,
            // one 1.5 points off does not.
            if (std::hypot(pointer->x - home.x, pointer->y - home.y) > kPointerSlack) {
                return "the pointer moved between drags";
            }
        }
    }
    // Only the left button is checked here, while mainSample counts any pressed button.
    if (input_.hidState->buttonState(HIDMouseButton::left)) {
        return "a mouse button went down between drags";
    }
    // A key age smaller than the time since `since` means the key came after it; since 2 s ago
    // with a key 0.5 s ago gives this reason, a key 3 s ago does not.
    if (input_.hidState->secondsSinceLastEventType(HIDEventType::keyDown) < toSeconds(now() - since)) {
        return "a key was pressed between drags";
    }
    return std::nullopt;
}

QuietBarSampler::MainSample QuietBarSampler::mainSample() const {
    MainSample main;
    MenuBarActivity& activity = main.activity;
    activity.secondsSinceLastMouseEvent = secondsSinceLastEvent({
        HIDEventType::mouseMoved,
        HIDEventType::leftMouseDown,
        HIDEventType::leftMouseUp,
        HIDEventType::leftMouseDragged,
        HIDEventType::rightMouseDown,
        HIDEventType::rightMouseUp,
        HIDEventType::rightMouseDragged,
        HIDEventType::otherMouseDown,
        HIDEventType::otherMouseUp,
        HIDEventType::otherMouseDragged,
        HIDEventType::scrollWheel,
    });
    // Any nonzero button mask counts, so right and other buttons hold the bar too.
    activity.isMouseButtonDown = input_.windows->pressedMouseButtons() != 0;
    activity.isPointerInMenuBar = input_.geometry->isInMenuBar(input_.windows->mouseLocation());
    // Without a menu-session source, no own menu counts as open.
    activity.isMenuOpen = input_.menuSessions && input_.menuSessions->isOwnMenuTracking();
    activity.secondsSinceLastKeyEvent =
        secondsSinceLastEvent({HIDEventType::keyDown, HIDEventType::flagsChanged});
    // No panel source reads as closed.
    activity.isPanelOpen = input_.panel && input_.panel->isPanelOpen();
    // Both start true; sample() turns them false only from what it sees of the own windows and the
    // session.
    activity.isMenuBarShown = true;
    activity.isSessionUsable = true;
    activity.secondsSinceLastMouseUp =
        secondsSinceLastEvent({HIDEventType::leftMouseUp, HIDEventType::rightMouseUp});
    activity.isBarDragPending = input_.program->barDrag().state().isRecentDrag();
    // Only the device-independent modifier bits are tested, so any one of those held sets the
    // flag.
    activity.isModifierHeld =
        (input_.application->modifierFlags() & ModifierFlag::deviceIndependentMask) != 0;
    main.context = BarContext::current(input_.program->ownStatusItems(), *input_.geometry);
    if (input_.menuSessions) {
        // Only tracking begun within kForeignMenuLookBack (60 s) before now is asked for.
        main.foreignMenuBegan = input_.menuSessions->foreignMenuBegan(now() - kForeignMenuLookBack);
    }
    return main;
}

bool QuietBarSampler::notePopovers(const std::set<uint32_t>& ids, Instant at) {
    std::lock_guard lock(mutex_);
    std::map<uint32_t, Instant> seen;
    bool holds = false;
    for (uint32_t id : ids) {
        auto earlier = popoversSeen_.find(id);
        // A popover seen before keeps its first instant; a new one starts at `at`.
        const Instant first = earlier == popoversSeen_.end() ? at : earlier->second;
        seen.emplace(id, first);
        // True when any listed popover was first seen less than kPopoverHolds ago; first seen 12 s
        // ago holds, 31 s ago does not.
        holds = holds || at - first < kPopoverHolds;
    }
    // Replacing the map drops popovers not listed now, so one that closes and reopens starts its
    // 30 s anew.
    popoversSeen_ = std::move(seen);
    return holds;
}

Task<QuietBarSample> QuietBarSampler::sample(std::optional<BarLayoutRead> lastRead,
                                             std::optional<Date> sessionReturnedAt) {
    const WatchedProcesses watched = watchedProcesses();
    const MainSample main = mainSample();
    const Instant at = now();
    const std::vector<StatusWindow> windows = StatusWindow::all(*input_.windowList);
    const std::vector<Rect> displays = input_.geometry->displayBounds();
    // The on-screen list is read once, and only when an answer depends on it.
    std::optional<std::vector<MenuSessionMonitor::WindowRecord>> onScreenCache;
    // Returns a reference into the cache, which lives through every use within this call.
    auto onScreen = [&]() -> const std::vector<MenuSessionMonitor::WindowRecord>& {
        if (!onScreenCache) {
            onScreenCache = MenuSessionMonitor::onScreenWindows(*input_.windowList);
        }
        return *onScreenCache;
    };

    QuietBarSample result;
    result.activity = main.activity;
    MenuBarActivity& activity = result.activity;

    // Own windows, by their frames, else by the numbers the last read knew.
    result.chevron = StatusWindow::window(main.context.chevron, windows, displays);
    if (!result.chevron && lastRead) {
        result.chevron = windowWithID(lastRead->chevronWindowID, windows);
    }
    result.separator = StatusWindow::window(main.context.separator, windows, displays);
    if (!result.separator && lastRead) {
        result.separator = windowWithID(lastRead->separatorWindowID, windows);
    }
    // A hidden bar (full screen, auto-hide) takes the own windows off screen or below the top.
    if (result.chevron || result.separator) {
        // With neither own window found the bar keeps counting as shown; with either found, it is
        // shown when any found one lies in the bar.
        activity.isMenuBarShown = (result.chevron && result.chevron->isInMenuBar(displays)) ||
                                  (result.separator && result.separator->isInMenuBar(displays));
    }

    // The session, and a screen saver that shows.
    if (!isSessionActive(*input_.loginSession)) {
        // A locked or away session skips the screen saver check, because of the else-if.
        activity.isSessionUsable = false;
        result.session = "macOS reports the screen locked or the session away from the console";
    } else if (const auto& engine = watched.screenSaver) {
        // An engine left running, inactive, from before the session came back does not show; without
        // a return on record every running engine does, unless its windows prove otherwise.
        const bool quietSinceReturn = !engine->isActive && sessionReturnedAt &&
                                      (!engine->launchDate || *engine->launchDate <= *sessionReturnedAt);
        // An active engine, or any engine when no return is on record, shows at once; an inactive
        // one launched before the return shows only if a visible window of its pid is on screen.
        bool shows = !quietSinceReturn;
        if (!shows) {
            const auto& list = onScreen();
            shows = std::any_of(list.begin(), list.end(), [&](const MenuSessionMonitor::WindowRecord& w) {
                // Only the engine's windows above kVisibleAlpha count, so a faded-out one does
                // not.
                return w.ownerPID == engine->pid && w.alpha > kVisibleAlpha;
            });
        }
        if (shows) {
            activity.isSessionUsable = false;
            result.session = "the screen saver shows";
        } else {
            result.session =
                "the screen saver's engine runs without showing since the session came back (not counted)";
        }
    }

    // Menus: the program's own, another app's, then windows hanging from the bar.
    if (main.activity.isMenuOpen) {
        result.menu = "one of our menus is open";
        co_return result;
    }
    if (main.foreignMenuBegan) {
        const Duration age = at - *main.foreignMenuBegan;
        const auto& list = onScreen();
        const bool menuWindowShows =
            std::any_of(list.begin(), list.end(), [](const MenuSessionMonitor::WindowRecord& w) {
                return w.layer == kPopUpMenuLevel && w.alpha > kVisibleAlpha;
            });
        // The foreign menu counts when a pop-up-level window shows, or within
        // kForeignMenuWindowGrace (1 s) of its start even without one; 0.4 s with no window
        // counts, 2 s with none does not.
        if (menuWindowShows || age < kForeignMenuWindowGrace) {
            activity.isMenuOpen = true;
            result.menu = fmt::format(
                "another app began tracking a menu {:.1f} s ago and has not ended it, {}", toSeconds(age),
                menuWindowShows ? "a menu window shows" : "no menu window shows yet");
            // Returning here also skips notePopovers, so first-seen times carry over unchanged.
            co_return result;
        }
    }

    std::map<pid_t, std::vector<Rect>> iconFrames;  // the apps of interest, with their icons in the bar
    std::map<uint32_t, const StatusWindow*> barWindows;
    for (const StatusWindow& window : windows) {
        if (window.isInMenuBar(displays)) {
            barWindows.emplace(window.id, &window);
        }
    }
    // Apps get frames only for item windows still found in the bar; an app whose windows are all
    // gone keeps an empty list.
    if (lastRead) {
        for (const auto& [pid, ids] : lastRead->itemWindowIDs) {
            std::vector<Rect>& frames = iconFrames[pid];
            for (uint32_t id : ids) {
                if (auto found = barWindows.find(id); found != barWindows.end()) {
                    frames.push_back(found->second->frame);
                }
            }
        }
    }
    if (watched.controlCenterPID) {
        // Control Center joins with no icon frames, so its normal-level windows never count as
        // popovers, while its windows at other layers hanging from the bar still can.
        iconFrames[*watched.controlCenterPID];
    }
    // The found chevron window's height first, then the chevron frame in the context, then the
    // fallback.
    double barHeight = kFallbackBarHeight;
    if (result.chevron) {
        barHeight = result.chevron->frame.height();
    } else if (main.context.chevron) {
        barHeight = main.context.chevron->height();
    }
    const int statusLevel = StatusWindow::level(*input_.windowList);
    std::set<uint32_t> popovers;
    bool reported = false;
    for (const MenuSessionMonitor::WindowRecord& window : onScreen()) {
        auto app = iconFrames.find(window.ownerPID);
        // Skipped: windows of apps not of interest, the status item layer, invisible windows and
        // those owned by the window server.
        if (app == iconFrames.end() || window.layer == statusLevel || !(window.alpha > kVisibleAlpha) ||
            withoutSpaces(window.ownerName.value_or("")) == kWindowServerName) {
            continue;
        }
        const Rect& bounds = window.bounds;
        if (window.layer == kNormalLevel) {
            const bool nearIcon = std::any_of(app->second.begin(), app->second.end(), [&](const Rect& icon) {
                // Horizontal overlap with the icon widened by 40 points to each side; an icon at x
                // 1000 to 1020 accepts a window starting at 1050, not one starting at 1061.
                return bounds.maxX() >= icon.minX() - kNearIcon && bounds.minX() <= icon.maxX() + kNearIcon;
            });
            if (nearIcon && SeparatorPolicy::hangsFromBar(bounds, displays, barHeight) &&
                SeparatorPolicy::isPopoverSized(bounds, displays)) {
                popovers.insert(window.id);
            }
        } else if (!reported && SeparatorPolicy::hangsFromBar(bounds, displays, barHeight)) {
            reported = true;
            activity.isMenuOpen = true;
            result.menu = "a window at layer " + std::to_string(window.layer) + " hangs from the bar, x " +
                          points(bounds.minX()) + " y " + points(bounds.minY()) + " w " +
                          points(bounds.width()) + " h " + points(bounds.height());
        }
    }
    // notePopovers runs before the && test, so first-seen times stay current even when a menu was
    // reported; its answer sets the menu only when nothing else did.
    if (notePopovers(popovers, at) && !reported) {
        activity.isMenuOpen = true;
        result.menu = "a popover-sized window hangs at one of its app's icons";
    }
    co_return result;
}

std::optional<std::string> QuietBarSampler::evidence(const QuietBarSample& sample) {
    std::vector<std::string> parts;
    if (sample.menu) {
        parts.push_back(*sample.menu);
    }
    // The own windows are described only when the bar counts as hidden, each by windowText or as
    // "not found".
    if (!sample.activity.isMenuBarShown) {
        auto text = [](const std::optional<StatusWindow>& window) {
            return window ? windowText(*window) : std::string("not found");
        };
        parts.push_back("our chevron's window " + text(sample.chevron) + "; our separator's window " +
                        text(sample.separator));
    }
    if (sample.session) {
        parts.push_back(*sample.session);
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string joined = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) {
        joined += "; " + parts[i];
    }
    return joined;
}

}  // namespace ombrix
