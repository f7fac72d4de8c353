// The peek's start, quiet gate, read and checks, its hand-over between the tiers, and the finish step
// every ending but the first passes through.
#include <algorithm>
#include <string>

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/task.h"
#include "runtime/unicode.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_mechanism.h"
#include "separator/separator_peek.h"

namespace ombrix {

namespace {

// The reason a peek gets when the divider does not hold its target; that refusal comes before
// anything begins, so `finish` never sees it and nothing is counted or logged.
constexpr const char* kNotHeld = "the separator does not hold what is hidden now";

using separator_detail::now;

using separator_detail::ms;

}  // namespace

// Rounds the duration to whole milliseconds and appends the unit: the quiet gate's limit of 800 ms
// becomes "800 ms" in its refusal.
std::string separator_detail::ms(Duration duration) {
    return std::to_string(roundedMilliseconds(duration)) + " ms";
}

// The divider is held by reference, so it must outlive the peek; the mechanism owns the peek and
// implements `Divider`, which keeps that true.
SeparatorPeek::SeparatorPeek(Divider& divider, Services services)
    : divider_(divider), services_(std::move(services)), log_(std::string(kLogSubsystem), "separator") {}

// Copies the tally under the peek's own lock, so any thread may read it while the main thread runs
// a peek.
PeekCounts SeparatorPeek::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::optional<std::string> SeparatorPeek::narrowingOff() const {
    std::lock_guard lock(mutex_);
    return narrowingOff_;
}

// The elapsed time is taken before `endPeek`, so the divider's work in ending is not counted.
// `endPeek` runs before `mutex_` is taken, so the peek's lock is never held while calling the
// divider. The tally is updated under the lock, and the line is logged after it is released.
PeekOutcome SeparatorPeek::finish(PeekOutcome outcome, Instant startedAt, uint64_t generation,
                                  const std::vector<std::string>& notes) {
    const int64_t elapsed = roundedMilliseconds(now() - startedAt);
    divider_.endPeek(generation);
    {
        std::lock_guard lock(mutex_);
        PeekCounts& counts = counts_;
        if (outcome.isLanded()) {
            const PeekLanding& landing = *outcome.landing;
            switch (landing.tier) {
                case PeekTier::direct:
                    ++counts.direct;
                    break;
                case PeekTier::narrowing:
                    ++counts.narrowing;
                    break;
                case PeekTier::collapse:
                    ++counts.collapse;
                    break;
                case PeekTier::alreadyShown:
                    ++counts.alreadyShown;
                    break;
            }
            // A landing replaces the last landing time and the others-shown time; a refusal
            // replaces the last refusal and its time. Each case leaves the other's fields as they
            // were.
            counts.lastMilliseconds = static_cast<int>(elapsed);
            counts.lastOthersShown = landing.othersShownMilliseconds;
        } else {
            ++counts.refused;
            counts.lastRefusal = outcome.reason;
            counts.lastRefusalMilliseconds = static_cast<int>(elapsed);
        }
    }
    log_.info("{}", line(outcome, elapsed, notes));
    return outcome;
}

// Joins the outcome's parts and then the notes with "; ". A refusal after 812 ms for "the
// separator is not expanded", with the note "seen: x", gives "peek refused after 812 ms: the
// separator is not expanded; seen: x".
std::string SeparatorPeek::line(const PeekOutcome& outcome, int64_t elapsedMilliseconds,
                                const std::vector<std::string>& notes) {
    std::vector<std::string> parts;
    const std::string elapsed = std::to_string(elapsedMilliseconds) + " ms";
    if (outcome.isLanded()) {
        const PeekLanding& landing = *outcome.landing;
        parts.push_back("peek by " + std::string(rawValue(landing.tier)) + ": in place in " + elapsed);
        if (landing.othersShownMilliseconds) {
            parts.push_back("the other hidden icons in view " +
                            std::to_string(*landing.othersShownMilliseconds) + " ms");
        }
    } else {
        parts.push_back("peek refused after " + elapsed + ": " + outcome.reason);
        if (outcome.leftShown) {
            parts.emplace_back("the item may be right of the separator; the next apply puts it back");
        }
    }
    parts.insert(parts.end(), notes.begin(), notes.end());
    std::string line;
    for (const std::string& part : parts) {
        // The first part gets no separator in front of it; every later part does.
        line += line.empty() ? part : "; " + part;
    }
    return line;
}

// Passes through `finish` like any other ending, so a stale peek is counted as a refusal and
// logged with its notes.
PeekOutcome SeparatorPeek::stale(const Run& run, bool leftShown) {
    return finish(PeekOutcome::refused(kStale, leftShown), run.startedAt, run.start.generation, run.notes);
}

// `expand` answers none when the generation has moved on. The divider is then left to whoever
// replaced this peek, and the peek ends as stale, keeping the same `leftShown`.
Task<PeekOutcome> SeparatorPeek::reexpandAndRefuse(const Run& run, std::string reason, bool leftShown) {
    // Hops to the main thread; the sim and the tests run everything there already.
    const std::optional<Instant> expanded = divider_.expand(run.start.generation, *run.start.bar);
    if (!expanded) {
        co_return stale(run, leftShown);
    }
    co_return finish(PeekOutcome::refused(std::move(reason), leftShown), run.startedAt, run.start.generation,
                     run.notes);
}

// An infinite time since the last mouse-up means the mouse-up rule can never find the bar busy;
// every other rule still applies.
MenuBarActivity::Verdict SeparatorPeek::changeVerdict(MenuBarActivity activity) {
    // The program's own drags leave mouse-ups behind; right before a change only the other rules count.
    activity.secondsSinceLastMouseUp = std::numeric_limits<double>::infinity();
    return activity.peekVerdict();
}

// Skips the peeked icon itself. Any other icon is pinned when it is a pin or a candidate, when it
// belongs to an undecided app that is not hidden (owners are compared lower-cased), when its
// pending unit is hidden, or when the read lists it as stale.
void SeparatorPeek::markPins(BarLayoutRead& read, const std::string& key, const Start& start,
                             const HidingTarget& target, const std::set<std::string>& hiddenKeys) {
    const std::set<std::string> undecided = SeparatorPolicy::hiddenSet(target.undecidedBundleIDs);
    for (SeparatorLayout::Item& item : read.layout.items) {
        if (item.key == key) {
            continue;
        }
        const std::string owner = unicode::lowercased(item.bundleID);
        // An undecided app's icon stays where it is; the other hidden icons stay movable, so that the
        // tests for a hidden icon in view can see them.
        if (start.pins.contains(item.key) || (undecided.contains(owner) && !hiddenKeys.contains(owner)) ||
            (item.pendingUnit && target.hiddenUnitIDs.contains(*item.pendingUnit)) ||
            read.staleKeys.contains(item.key)) {
            item.isPinned = true;
        }
    }
}

// Three lookups in turn: the key's window, the app whose item windows contain that window, and the
// listed window with its owner. A miss at any step gives no direct target.
std::optional<SeparatorPeek::DirectTarget> SeparatorPeek::directTarget(const Run& run) const {
    auto window = run.read.windowIDs.find(run.key);
    if (window == run.read.windowIDs.end()) {
        return std::nullopt;
    }
    DirectTarget target;
    target.window = window->second;
    auto app = std::find_if(run.read.itemWindowIDs.begin(), run.read.itemWindowIDs.end(),
                            [&](const auto& entry) { return entry.second.contains(target.window); });
    if (app == run.read.itemWindowIDs.end()) {
        return std::nullopt;
    }
    target.appPID = app->first;
    auto listed = std::find_if(run.current.windows.begin(), run.current.windows.end(),
                               [&](const StatusWindow& w) { return w.id == target.window; });
    if (listed == run.current.windows.end()) {
        return std::nullopt;
    }
    target.ownerPID = listed->ownerPID;
    // When peeks narrow, the window's owner must be the icon's app. Otherwise, an icon owned by
    // its own app also needs `movesWithinOwner` and no latch on system items. A window owned by
    // another process passes this step either way.
    if (services_.flags.narrowsDividerForPeek()) {
        if (target.ownerPID != target.appPID) {
            return std::nullopt;
        }
    } else if (target.ownerPID == target.appPID) {
        const SeparatorLayout::Item* item = firstItem(run.current.layout, run.key);
        if (!item || !item->movesWithinOwner || run.target.systemItemsLatched) {
            return std::nullopt;
        }
    }
    const std::optional<WindowServerConnection> connection =
        services_.windowOwnerConnection ? services_.windowOwnerConnection(target.window) : std::nullopt;
    // A missing lookup, no answer, or connection 0 all give no direct target.
    if (!connection || *connection == 0) {
        return std::nullopt;
    }
    target.connection = *connection;
    return target;
}

Task<PeekOutcome> SeparatorPeek::peek(std::string key, HidingTarget target) {
    // `keep` is held for the whole task, so the divider stays alive across every suspension of the
    // peek.
    const std::shared_ptr<const SeparatorCurrency> keep = divider_.currency();
    Run run;
    run.startedAt = now();
    run.hiddenKeys = SeparatorPolicy::hiddenSet(target.hiddenKeys());
    std::optional<Start> start = divider_.beginPeek(target);
    if (!start) {
        // Nothing began: nothing is counted or logged.
        co_return PeekOutcome::refused(kNotHeld, false);
    }
    run.key = std::move(key);
    run.target = std::move(target);
    run.start = std::move(*start);
    // The apply's narrowing switch comes first; only when it has none does the peek's own switch
    // apply.
    if (!run.start.narrowingOff) {
        run.start.narrowingOff = narrowingOff();
    }
    co_return co_await afterStart(std::move(run));
}

Task<PeekOutcome> SeparatorPeek::afterStart(Run run) {
    const uint64_t generation = run.start.generation;
    // Captures `run` by reference, so notes added after this point still reach the logged line.
    auto refuse = [&](std::string reason, bool leftShown) {
        return finish(PeekOutcome::refused(std::move(reason), leftShown), run.startedAt, generation,
                      run.notes);
    };

    // The quiet gate.
    const Instant deadline = run.startedAt + kQuietLimit;
    // Checks currency before each sample. Once the bar is quiet the loop stops. Otherwise it polls
    // every 30 ms until the 800 ms deadline, then refuses with the busy verdict and any evidence
    // as a note. A sleep that reports failure ends the peek as stale.
    while (true) {
        if (!divider_.isCurrent(generation)) {
            co_return stale(run, false);
        }
        const QuietBarSample sample = co_await divider_.sample(run.start.lastRead);
        const MenuBarActivity::Verdict busy = sample.activity.peekVerdict();
        if (!busy) {
            break;
        }
        // Written as "not before" so that a sample taken exactly at the deadline also refuses.
        if (!(now() < deadline)) {
            if (std::optional<std::string> seen = QuietBarSampler::evidence(sample)) {
                run.notes.push_back("seen: " + *seen);
            }
            co_return refuse("waited " + ms(kQuietLimit) + " for: " + *busy, false);
        }
        if (!co_await sleepFor(kQuietPoll)) {
            co_return stale(run, false);
        }
    }

    // The read: the last one while nothing changed since and it knows the item's window, else afresh.
    if (run.start.lastRead && run.start.trustsLastRead && run.start.lastRead->windowIDs.contains(run.key)) {
        run.read = *run.start.lastRead;
    } else {
        co_await divider_.waitAfterOwnChange();
        const BarContext context =
            BarContext::current(services_.program->ownStatusItems(), *services_.geometry);
        const Instant readAt = now();
        BarLayoutRead fresh;
        if (services_.readBarLayout) {
            fresh = co_await services_.readBarLayout(context);
        }
        // Stored before the currency test; the divider keeps the read as its last one only while
        // this generation is current.
        divider_.storePeekRead(generation, fresh, readAt);
        if (!divider_.isCurrent(generation)) {
            co_return stale(run, false);
        }
        run.read = std::move(fresh);
    }

    // Pins, and the marking of the icons that must stay where they are.
    if (run.start.pins.contains(run.key) ||
        run.start.unreachable.contains(SeparatorMove::Subject::item(run.key))) {
        co_return refuse("the item is pinned or out of reach", false);
    }
    markPins(run.read, run.key, run.start, run.target, run.hiddenKeys);
    run.current = co_await divider_.refresh(run.read);

    // The checks.
    const SeparatorLayout& layout = run.current.layout;
    // The checks run in order. An unexpanded divider refuses first. A hidden icon with an unusable
    // frame gets its own reason, before the general test for icons that are not hidden or not
    // drawn.
    const SeparatorLayout::Item* item = firstItem(layout, run.key);
    const bool hidden = item && run.hiddenKeys.contains(unicode::lowercased(item->bundleID));
    if (!SeparatorPolicy::isExpandedFrame(layout.separator)) {
        co_return refuse("the separator is not expanded", false);
    }
    if (hidden && !SeparatorPolicy::isUsable(item->frame)) {
        co_return refuse("macOS keeps the item out of the menu bar", false);
    }
    if (!item || !SeparatorPolicy::isUsable(item->frame) || !hidden) {
        co_return refuse("the item is not hidden or not drawn", false);
    }
    // The icon's midpoint is at or right of the divider's right edge. When it sits in place, the
    // peek lands at once as already shown. Otherwise it refuses with `leftShown`, which the log
    // line reports as put back by the next apply.
    if (!(item->frame.midX() < layout.separator.maxX())) {
        if (!isPeekInPlace(layout, run.key)) {
            co_return refuse("the item is right of the separator but not in place", true);
        }
        PeekLanding landing;
        landing.frame = item->frame;
        if (auto window = run.read.windowIDs.find(run.key); window != run.read.windowIDs.end()) {
            landing.windowID = window->second;
        }
        landing.at = now();
        landing.tier = PeekTier::alreadyShown;
        co_return finish(PeekOutcome::landedAt(landing), run.startedAt, generation, run.notes);
    }
    // The chevron must be usable, not centred left of the divider's right edge, and on one of the
    // layout's displays.
    if (!SeparatorPolicy::isUsable(layout.chevron) || layout.chevron.midX() < layout.separator.maxX() ||
        !SeparatorPolicy::isOnScreen(layout.chevron, layout.displays)) {
        co_return refuse("our chevron is not in view right of the separator", false);
    }
    if (SeparatorMechanism::ownWindowsInBar(run.read, run.current.windows, layout.displays) == false) {
        co_return refuse("the menu bar is hidden", false);
    }
    // The icon's width, taken from the layout the checks used, is kept for the later tiers.
    run.itemWidth = item->frame.width();

    // The direct target, then the tiers.
    run.direct = directTarget(run);
    // A direct tier that answers none falls through to `handOver`, whose answer is dereferenced
    // without a check.
    if (run.direct) {
        if (std::optional<PeekOutcome> ended = co_await directTier(run)) {
            co_return *ended;
        }
    } else if (!services_.flags.narrowsDividerForPeek()) {
        // Whether the lookup exists is the program's: the moves' lookup knows.
        const std::shared_ptr<WindowOwnerLookup> owners = services_.drag->moveServices().owners;
        run.notes.emplace_back(owners && owners->hasOwnerFunctions()
                                   ? "no direct move: the item's window or its app is unknown"
                                   : "no direct move: the window server's connection lookup is missing");
    }
    co_return *co_await handOver(run);
}

}  // namespace ombrix
