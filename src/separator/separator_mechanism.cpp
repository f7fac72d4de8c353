/*
 * Implements the separator hiding mechanism's bookkeeping around the divider. It assembles its
 * environment from the platform, installs the divider and retries until macOS places it, and
 * supplies the generation-guarded expand and collapse steps that the apply phases call. Every
 * state read or write goes through `mutex_`, and expand and collapse test the generation and stop
 * latch in the same critical section as their writes, then touch the status item after leaving it.
 * Bar reads run on the scanner's queue through `readBarLayout`. It also keeps the recent system
 * item moves and the own-window and display tests the apply uses.
 */
#include "separator/separator_mechanism.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/system_preference_lookups.h"
#include "hiding/window_owner_lookup.h"
#include "menubar/app_identity_cache.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/own_status_items.h"
#include "menubar/running_application_list.h"
#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/unicode.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/separator_drag.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

namespace {

constexpr const char* kName = "Separator";
constexpr const char* kLogCategory = "separator";
constexpr const char* kNoDivider = "the separator status item was not created";
// `ownIconProblem` compares the policy's answer with this text to tell a missing chevron from
// other problems, so the two texts must match.
constexpr const char* kNoChevronFrame = "our chevron has no frame";

using separator_detail::now;

// The coroutine keeps the scanner in its own frame, not in the caller's closure.
Task<BarLayoutRead> readOnScannerQueue(std::shared_ptr<MenuBarScanner> scanner, BarContext context) {
    // The lambda captures by reference; that holds because `scanner` and `context` live in the
    // coroutine frame, which stays alive across the awaited run.
    co_return co_await scanner->queue().run([&] { return scanner->readBarLayout(context); });
}

}  // namespace

// Members are built in declaration order, so `env_` is ready before `sampler_`, `owners_` and
// `peek_` read it; `peek_` gets this object as its divider.
SeparatorMechanism::SeparatorMechanism(Environment environment)
    : env_(std::move(environment)),
      log_(std::string(kLogSubsystem), kLogCategory),
      sampler_(samplerInput(env_)),
      owners_(env_.program, env_.geometry, env_.workspace, env_.accessibility),
      peek_(static_cast<SeparatorPeek::Divider&>(*this), peekServices(env_)) {}

SeparatorMechanism::Environment SeparatorMechanism::environment(const Platform& platform,
                                                                OSVersionFlags flags,
                                                                std::shared_ptr<ProgramContext> program) {
    // The panel and the menu sessions are not set here and stay empty in the returned environment.
    Environment env(flags);
    env.program = program;
    env.statusBar = platform.statusBar;
    env.windowList = platform.windowList;
    env.activities = platform.processActivities;
    env.drag = SeparatorDrag::make(SeparatorDrag::services(platform), program);
    // Captures the drag by shared pointer, so the release calls it without touching the mechanism
    // or its state lock.
    env.releasePendingPress = [drag = env.drag] { drag->releaseSlotPending(); };
    env.geometry = std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
    env.systemPreferenceValue =
        [domains = platform.preferencesDomains](const SystemItemUnits::VisibilityDefault& value) {
            return systemPreferenceValue(*domains, value);
        };
    env.systemItemOwnerPIDs = [workspace = platform.workspace, flags](const std::string& unitID) {
        return systemItemOwnerPIDs(*workspace, unitID, flags);
    };
    env.hidState = platform.hidState;
    env.windows = platform.windows;
    env.application = platform.application;
    env.loginSession = platform.loginSession;
    env.runningApplications = [workspace = platform.workspace] { return workspace->runningApplications(); };
    // Converts Cocoa's bottom-left origin to top-left by flipping y against the primary display's
    // height: with height 1080, a pointer at y 1070 becomes 10. NaN in either coordinate answers
    // none.
    env.pointerLocation = [windows = platform.windows, geometry = env.geometry]() -> std::optional<Point> {
        const Point cocoa = windows->mouseLocation();
        if (std::isnan(cocoa.x) || std::isnan(cocoa.y)) {
            return std::nullopt;
        }
        return Point{cocoa.x, geometry->primaryHeight() - cocoa.y};
    };
    // The running-application list starts observing before the scanner is built over it.
    auto running = RunningApplicationList::make(platform.workspace);
    running->startObserving();
    MenuBarScanner::BarSources sources =
        MenuBarScanner::BarSources::over(platform, env.geometry, flags, platform.processes->currentPID());
    // Gives the scanner the own-change instant, so its readings can be judged against the
    // program's own changes to the bar.
    sources.ownChangeInstant = [program] { return program->ownChange().last(); };
    sources.systemPreferenceValue = env.systemPreferenceValue;
    auto scanner = std::make_shared<MenuBarScanner>(platform.accessibility, running, sources);
    // Every copy of this function shares the one scanner; each call starts a new read on its
    // queue.
    env.readBarLayout = [scanner](BarContext context) {
        return readOnScannerQueue(scanner, std::move(context));
    };
    auto owners = std::make_shared<WindowOwnerLookup>(platform.privateWindowServer);
    env.windowOwnerConnection = [owners](WindowNumber window) {
        return owners->windowOwnerConnection(window);
    };
    env.hidePointer = [owners, events = platform.quartzEvents] {
        // `&&` skips `hideCursor` when background cursor setting is not allowed, and the answer is
        // true only when both succeeded.
        return owners->setsCursorInBackground() && events->hideCursor();
    };
    env.showPointer = [events = platform.quartzEvents] { events->showCursor(); };
    env.workspace = platform.workspace;
    env.accessibility = platform.accessibility;
    return env;
}

std::string SeparatorMechanism::name() const {
    return kName;
}

std::optional<std::string> SeparatorMechanism::availabilityProblem() const {
    std::lock_guard lock(mutex_);
    if (!state_.bar) {
        return kNoDivider;
    }
    return std::nullopt;
}

bool SeparatorMechanism::isEngaged() const {
    std::lock_guard lock(mutex_);
    // Engaged while the divider counts as expanded, narrowing included, or while an apply or a
    // peek runs.
    return state_.isExpanded || state_.applyInFlight;
}

bool SeparatorMechanism::isStopLatched() const {
    std::lock_guard lock(mutex_);
    return state_.stopLatched;
}

bool SeparatorMechanism::isExpanded() const {
    std::lock_guard lock(mutex_);
    return state_.isExpanded;
}

bool SeparatorMechanism::isApplyInFlight() const {
    std::lock_guard lock(mutex_);
    return state_.applyInFlight;
}

SeparatorMemory SeparatorMechanism::memory() const {
    std::lock_guard lock(mutex_);
    return state_.memory;
}

std::set<std::string> SeparatorMechanism::lowercasedKeys(const HidingTarget& target) {
    std::set<std::string> keys;
    // Bundle and unit identifiers go into one lower-cased set, so keys differing only in case, or
    // listed in both, count once.
    for (const auto* set : {&target.hiddenBundleIDs, &target.hiddenUnitIDs}) {
        for (const std::string& key : *set) {
            keys.insert(unicode::lowercased(key));
        }
    }
    return keys;
}

bool SeparatorMechanism::holds(const HidingTarget& target) const {
    std::lock_guard lock(mutex_);
    // Holds only while expanded; case and the list a key came from are ignored, so "Com.X" among
    // bundle IDs matches "com.x" among unit IDs.
    return state_.isExpanded && state_.held && lowercasedKeys(*state_.held) == lowercasedKeys(target);
}

void SeparatorMechanism::clearStopLatch() {
    // The bar is copied out under the lock, and the mark is cleared outside it, because no
    // critical section may touch the status item.
    std::shared_ptr<SeparatorBar> bar;
    {
        std::lock_guard lock(mutex_);
        state_.stopLatched = false;
        bar = state_.bar;
    }
    if (bar) {
        onMainThread([bar] { bar->clearMark(); });
    }
}

void SeparatorMechanism::install() {
    OMBRIX_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(mutex_);
        // A second install does nothing once a divider exists.
        if (state_.bar) {
            return;
        }
    }
    auto bar = std::make_shared<SeparatorBar>(*env_.statusBar, env_.program);
    if (!bar->item()) {
        // Without a status item there is nothing to place or expand: stay unavailable, so the apply
        // reports it, and let a later install try again.
        log_.error("the separator status item could not be created");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        state_.bar = bar;
    }
    // Nothing keeps or cancels the placing task: it ends once macOS has placed the divider.
    spawn(placeBar(weak_from_this(), std::move(bar)));
}

Task<void> SeparatorMechanism::placeBar(std::weak_ptr<SeparatorMechanism> weak,
                                        std::shared_ptr<SeparatorBar> bar) {
    // The divider is tested at once; later waits run 100, 200, 400, 800, 1600 and 3200 ms, then 5
    // s for each try after that.
    Duration delay = kFirstPlacingDelay;
    while (!bar->isPlaced()) {
        {
            // The mechanism is locked only for one test, so the task does not keep it alive during
            // sleeps and ends once it is gone.
            std::shared_ptr<SeparatorMechanism> self = weak.lock();
            if (!self) {
                co_return;
            }
            const BarContext context =
                BarContext::current(self->env_.program->ownStatusItems(), *self->env_.geometry);
            if (self->placedTest(context.separator)) {
                bar->markPlaced();
                co_return;
            }
        }
        if (!co_await sleepFor(delay)) {
            // A cancelled sleep takes no time; testing again at once would never end.
            co_return;
        }
        delay = std::min(delay * 2, kPlacingDelayLimit);
    }
}

// A divider with no frame is never placed; otherwise it is tested against every listed status
// window and the display bounds.
bool SeparatorMechanism::placedTest(const std::optional<Rect>& divider) const {
    if (!divider) {
        return false;
    }
    return isBarPlaced(divider, StatusWindow::all(*env_.windowList), env_.geometry->displayBounds());
}

bool SeparatorMechanism::isBarPlaced(const std::optional<Rect>& divider,
                                     const std::vector<StatusWindow>& windows,
                                     const std::vector<Rect>& displays) {
    if (!divider) {
        return false;
    }
    for (const StatusWindow& window : windows) {
        const Rect& frame = window.frame;
        // Only on-screen windows from 1 to 50 points tall are considered.
        if (!window.isOnScreen || !(frame.height() >= 1 && frame.height() <= kStatusWindowMaxHeight)) {
            continue;
        }
        for (const Rect& display : displays) {
            const bool overlaps = frame.maxX() > display.minX() && frame.minX() < display.maxX();
            // The first display the window overlaps horizontally with its top within 2 points
            // decides that window; a mismatch there ends the search over displays for it.
            if (!overlaps || !(std::abs(frame.minY() - display.minY()) <= kPlacedTolerance)) {
                continue;
            }
            // Example: a window at minX 1201 and width 25 matches a divider frame at 1200 and
            // width 24, as both differences are within 2 points.
            if (std::abs(frame.minX() - divider->minX()) <= kPlacedTolerance &&
                std::abs(frame.width() - divider->width()) <= kPlacedTolerance) {
                return true;
            }
            break;
        }
    }
    return false;
}

Task<OwnIconAnswer> SeparatorMechanism::ownIconProblem() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const ScreenGeometry& geometry = *env_.geometry;
    const OwnStatusItems& own = env_.program->ownStatusItems();
    const auto chevron = OwnStatusItems::buttonWindowFrame(own.chevronItem(), geometry);
    const auto divider = OwnStatusItems::buttonWindowFrame(own.separatorItem(), geometry);
    // No problem answers drawn, the no-chevron-frame text answers missing, and any other text is
    // handed on as the problem.
    const auto problem = SeparatorPolicy::ownChevronProblem(chevron, divider, geometry.displayBounds());
    if (!problem) {
        co_return OwnIconAnswer::drawn();
    }
    if (*problem == kNoChevronFrame) {
        co_return OwnIconAnswer::missing();
    }
    co_return OwnIconAnswer::problem(*problem);
}

void SeparatorMechanism::barMayHaveChanged(BarChange change) {
    // Both clocks are read before the lock: the continuous instant marks the memory, and the
    // calendar date records a session's return.
    const Instant at = now();
    const Date date = Runtime::current().clock().date();
    {
        std::lock_guard lock(mutex_);
        state_.memory.noteBarChanged(at);
        if (change == BarChange::session) {
            state_.sessionReturnedAt = date;
        }
    }
    log_.debug("the bar may have changed ({}): an apply that waits reads it afresh", rawValue(change));
}

std::optional<SeparatorMechanism::Start> SeparatorMechanism::beginApply() {
    std::lock_guard lock(mutex_);
    // A latched stop refuses without raising the generation, so current work keeps its number.
    if (state_.stopLatched) {
        return std::nullopt;
    }
    // Raising the generation makes every older apply or peek fail its next currency test, and the
    // snapshot is taken in the same critical section, so it matches that generation.
    ++state_.generation;
    state_.applyInFlight = true;
    Start start;
    start.generation = state_.generation;
    start.previous = state_.held;
    start.wasExpanded = state_.isExpanded;
    start.bar = state_.bar;
    start.postponed = state_.memory.postponed();
    start.lastRead = state_.memory.lastRead();
    start.lastReadAt = state_.memory.lastReadAt();
    start.barChanged = state_.memory.barChangedSinceRead();
    start.wait = state_.memory.wait();
    start.interruptions = state_.memory.interruptions();
    start.interruptedAt = state_.memory.interruptedAt();
    return start;
}

bool SeparatorMechanism::isCurrent(uint64_t generation) const {
    std::lock_guard lock(mutex_);
    // Current means no newer apply, peek or release raised the number and the stop is not latched.
    return generation == state_.generation && !state_.stopLatched;
}

std::optional<Instant> SeparatorMechanism::expand(uint64_t generation, SeparatorBar& bar) {
    OMBRIX_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(mutex_);
        // The test shares the critical section with the writes, so a release that raises the
        // generation cannot be overtaken by this expansion.
        if (generation != state_.generation || state_.stopLatched) {
            return std::nullopt;
        }
        state_.isExpanded = true;
        state_.expandedAt = now();
        // A token already held is kept, so at most one activity is stored at a time.
        if (!state_.activity) {
            // The one outside call made under the lock: the token must be stored with the expansion.
            state_.activity = env_.activities->beginActivity(
                ProcessActivityOptions::userInitiatedAllowingIdleSystemSleep, kActivityReason);
        }
    }
    // The status item changes after the lock is left; before placing, `showExpanded` changes
    // nothing, yet the state already counts as expanded.
    bar.showExpanded(SeparatorBar::kExpandedLength);
    return now();
}

std::optional<Instant> SeparatorMechanism::collapse(uint64_t generation, SeparatorBar& bar) {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<ProcessActivityToken> token;
    {
        std::lock_guard lock(mutex_);
        if (generation != state_.generation || state_.stopLatched) {
            return std::nullopt;
        }
        state_.isExpanded = false;
        state_.expandedAt.reset();
        // The token is taken out under the lock and ended after it, so the outside call happens
        // unlocked and at most once per token.
        token = std::exchange(state_.activity, std::nullopt);
    }
    bar.showCollapsed();
    if (token) {
        env_.activities->endActivity(*token);
    }
    return now();
}

void SeparatorMechanism::recordUnitMove(const std::string& key, const SeparatorLayout& layout,
                                        const std::set<std::string>& hiddenUnitIDs) {
    auto item = std::find_if(layout.items.begin(), layout.items.end(),
                             [&](const SeparatorLayout::Item& candidate) { return candidate.key == key; });
    // Only an item whose bundle identifier is among the hidden unit IDs is recorded; an unknown
    // key also returns at once.
    if (item == layout.items.end() || !hiddenUnitIDs.contains(item->bundleID)) {
        return;
    }
    const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(item->bundleID);
    if (!unit) {
        return;
    }
    const auto visibility = SystemItemUnits::visibilityDefault(*unit, env_.flags);
    // Nothing is recorded without a visibility default on this macOS or without either lookup.
    if (!visibility || !env_.systemPreferenceValue || !env_.systemItemOwnerPIDs) {
        return;
    }
    SystemItemUnits::Move move;
    move.unitID = item->bundleID;
    move.at = Runtime::current().clock().date();
    // Both lookups run before the lock is taken, so no outside call is made while it is held.
    move.toggleBefore = env_.systemPreferenceValue(*visibility);
    move.ownerPIDs = env_.systemItemOwnerPIDs(item->bundleID);
    std::lock_guard lock(mutex_);
    state_.unitMoves.push_back(std::move(move));
    // Keeps the newest 32: with 33 entries the erase drops the oldest, leaving the last 32.
    if (state_.unitMoves.size() > kUnitMovesKept) {
        state_.unitMoves.erase(state_.unitMoves.begin(),
                               state_.unitMoves.end() - static_cast<std::ptrdiff_t>(kUnitMovesKept));
    }
}

std::vector<SystemItemUnits::Move> SeparatorMechanism::takeUnitMoves() {
    std::lock_guard lock(mutex_);
    // Hands over the list and leaves it empty, so each move is taken once.
    return std::exchange(state_.unitMoves, {});
}

void SeparatorMechanism::forgetPins() {
    std::lock_guard lock(mutex_);
    state_.memory.forgetPins();
}

Task<void> SeparatorMechanism::waitAfterOwnChange() {
    const std::optional<Instant> changed = env_.program->ownChange().last();
    // With no stamp yet there is nothing to let settle, and the wait ends at once.
    if (!changed) {
        co_return;
    }
    // A cancelled sleep ends the wait early; that is no error.
    co_await sleepUntil(*changed + SeparatorBar::kUnstableAfterChange);
}

std::optional<bool> SeparatorMechanism::ownWindowsInBar(const BarLayoutRead& read,
                                                        const std::vector<StatusWindow>& windows,
                                                        const std::vector<Rect>& bars) {
    if (!read.chevronWindowID && !read.separatorWindowID) {
        return std::nullopt;
    }
    // The chevron's window is tested first, then the divider's; the first one listed and in a menu
    // bar answers true, and ids missing from the list do not count.
    for (const auto& id : {read.chevronWindowID, read.separatorWindowID}) {
        if (!id) {
            continue;
        }
        auto window = std::find_if(windows.begin(), windows.end(),
                                   [&](const StatusWindow& candidate) { return candidate.id == *id; });
        if (window != windows.end() && window->isInMenuBar(bars)) {
            return true;
        }
    }
    // False when a known own window is missing from the list or lies outside every bar.
    return false;
}

std::optional<Rect> SeparatorMechanism::displayUnderRightEnd(const Rect& rect,
                                                             const std::vector<Rect>& displays) {
    // Probes one point left of the right edge, so the edge itself is not tested: a rect with maxX
    // 1920 probes x 1919.
    const Point point{rect.maxX() - 1, rect.midY()};
    for (const Rect& display : displays) {
        if (display.contains(point)) {
            return display;
        }
    }
    return std::nullopt;
}

void SeparatorMechanism::onMainThread(std::function<void()> step) {
    // On the main thread the step runs synchronously; from elsewhere it is posted, and the caller
    // does not wait for it.
    if (isMainThread()) {
        step();
    } else {
        Runtime::current().mainLoop().post(std::move(step));
    }
}

}  // namespace ombrix
