/*
 * Finds where a menu bar item is right now by reading its app's Accessibility children, the icons
 * the menu bar agent draws and the window server's status windows. Each Accessibility or drawn
 * read becomes one job on queue_, awaited from a coroutine. The pure helpers matchingChild and
 * selfChildren decide which child is the item, and readLiveItem and readOtherFrames apply them to
 * children read through StatusItemRecord. The wait loops share one shape: check cancellation,
 * read, return once two consecutive polls agree or the bound passes, sleep kPoll, check again.
 * clickFrame and settledFrames are built from these waits.
 */
#include "opening/opener_reads.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "menubar/menu_session_monitor.h"
#include "menubar/status_item_record.h"
#include "opening/opener_geometry.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// Absent and empty strings both count as no identifier, so an empty identifier never matches
// anything as an identifier.
bool isNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// The children a system item could be: those carrying its identifier, or, for an item without one,
// those carrying none (unreadable, absent, of another kind or empty).
std::vector<size_t> systemCandidates(const std::vector<std::optional<std::string>>& identifiers,
                                     const std::optional<std::string>& axIdentifier) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < identifiers.size(); ++i) {
        // Example: children {"a", none, ""} with axIdentifier "a" give {0}; with axIdentifier none
        // or "" they give {1, 2}.
        const bool qualifies =
            isNonEmpty(axIdentifier) ? identifiers[i] == axIdentifier : !isNonEmpty(identifiers[i]);
        if (qualifies) {
            candidates.push_back(i);
        }
    }
    return candidates;
}

std::optional<size_t> inRange(int64_t index, size_t count) {
    // The sign is checked before the unsigned cast, so a negative index cannot wrap into range;
    // index 3 with count 3 gives none.
    if (index < 0 || static_cast<uint64_t>(index) >= count) {
        return std::nullopt;
    }
    return static_cast<size_t>(index);
}

// A child's identifier when it reads as a string; none when it is unreadable, absent or of another kind.
std::vector<std::optional<std::string>> identifiersOf(const std::vector<AXElement>& children) {
    std::vector<std::optional<std::string>> identifiers;
    identifiers.reserve(children.size());
    for (const AXElement& child : children) {
        // One entry per child in the same order, so entry i always describes children[i].
        identifiers.push_back(child.string(AXAttribute::identifier));
    }
    return identifiers;
}

bool needsIdentifiers(const MenuBarItem& item, bool isSystemItem) {
    // Only an app item without an identifier skips the identifier reads, because it is matched by
    // index alone.
    return isSystemItem || item.axIdentifier.has_value();
}

std::optional<Rect> frameOf(const AXElement& element) {
    const std::vector<std::optional<AXObject>> values =
        element.values({AXAttribute::position, AXAttribute::size});
    return AXElement::frame(values[0], values[1]);
}

std::vector<Rect> framesOf(const DrawnSnapshot& snapshot, pid_t pid) {
    // Keeps the snapshot's order; an app with nothing drawn gives an empty vector, unlike a failed
    // read, which callers see as none.
    std::vector<Rect> frames;
    for (const DrawnItem& drawn : snapshot.items) {
        if (drawn.pid == pid) {
            frames.push_back(drawn.frame);
        }
    }
    return frames;
}

// The vertical place is left out: a drawn icon may still settle in height while it stays put across.
bool sameAcross(const Rect& a, const Rect& b) {
    // Example: minX 100.0 against 100.4 and width 22 against 22.3 count as the same, whatever the
    // minY values are.
    return std::abs(a.minX() - b.minX()) < OpenerReads::kNearlyEqual &&
           std::abs(a.width() - b.width()) < OpenerReads::kNearlyEqual;
}

std::string afterLanding(const char* what, int64_t sinceLanding, const char* ending) {
    // Example: afterLanding("x", 120, "") gives "; x 120 ms after the landing".
    return fmt::format("; {} {} ms after the landing{}", what, sinceLanding, ending);
}

}  // namespace

OpenerReads::OpenerReads(Services services, ScreenGeometry geometry)
    : services_(std::move(services)),
      geometry_(std::move(geometry)),
      log_(std::string(kLogSubsystem), "open"),
      queue_(kReadQueue) {}

bool OpenerReads::isSystemItem(const MenuBarItem& item) const {
    // Without a systemItemID service, every item is treated as an app's own item.
    return services_.systemItemID && services_.systemItemID(item).has_value();
}

std::vector<MenuPlacement::Display> OpenerReads::displays() const {
    // Without a currentDisplays service there are no displays, so every in-bar test that uses this
    // list fails.
    return services_.currentDisplays ? services_.currentDisplays() : std::vector<MenuPlacement::Display>{};
}

std::optional<size_t> OpenerReads::matchingChild(const std::vector<std::optional<std::string>>& identifiers,
                                                 const std::optional<std::string>& axIdentifier,
                                                 int64_t index, bool isSystemItem) {
    // A system item is never matched by index: zero candidates or two or more give none, e.g. two
    // children both without an identifier.
    if (isSystemItem) {
        const std::vector<size_t> candidates = systemCandidates(identifiers, axIdentifier);
        return candidates.size() == 1 ? std::optional<size_t>(candidates.front()) : std::nullopt;
    }
    // For an app item, the first child with an equal identifier wins. When no child carries it,
    // the index decides, as it does for an item without an identifier.
    if (axIdentifier) {
        auto it = std::find(identifiers.begin(), identifiers.end(), axIdentifier);
        if (it != identifiers.end()) {
            return static_cast<size_t>(it - identifiers.begin());
        }
    }
    return inRange(index, identifiers.size());
}

std::vector<bool> OpenerReads::selfChildren(const std::vector<std::optional<std::string>>& identifiers,
                                            const std::optional<std::string>& axIdentifier, int64_t index,
                                            bool isSystemItem) {
    // Unlike matchingChild, an app item with an identifier marks every child carrying that
    // identifier and never falls back to its index. So in readOtherFrames, duplicates of the item
    // are all left out.
    std::vector<bool> self(identifiers.size(), false);
    if (isSystemItem) {
        // Only an unambiguous match is the item; with several, each may be another item.
        const std::vector<size_t> candidates = systemCandidates(identifiers, axIdentifier);
        if (candidates.size() == 1) {
            self[candidates.front()] = true;
        }
    } else if (axIdentifier) {
        for (size_t i = 0; i < identifiers.size(); ++i) {
            self[i] = identifiers[i] == axIdentifier;
        }
    } else if (std::optional<size_t> at = inRange(index, identifiers.size())) {
        self[*at] = true;
    }
    return self;
}

std::optional<StatusWindow> OpenerReads::barWindow(uint32_t windowID) const {
    // Returns the first listed window with the id. A window that exists but lies outside every bar
    // strip gives none, the same as a window that is not listed.
    const std::vector<Rect> bars = geometry_.displayBounds();
    for (const StatusWindow& window : StatusWindow::all(*services_.windowList)) {
        if (window.id == windowID) {
            return window.isInMenuBar(bars) ? std::optional<StatusWindow>(window) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool OpenerReads::isInReachableBar(const Rect& frame) const {
    const std::vector<MenuPlacement::Display> displays = this->displays();
    // Checked first, so the notch geometry is only read for frames already in a bar.
    if (!MenuPlacement::isInAnyBar(frame, displays)) {
        return false;
    }
    // Nothing is drawn in a camera housing's gap, and a click there reaches no icon.
    const Point centre = frame.center();
    for (const ScreenInfo& screen : geometry_.screens()) {
        const std::optional<Rect> cocoaNotch = ScreenGeometry::notchRect(screen);
        // Screens without a camera housing are skipped; the Cocoa rect is converted to top-left
        // coordinates before it is compared with the Accessibility frame.
        if (!cocoaNotch) {
            continue;
        }
        const Rect notch = geometry_.toAX(*cocoaNotch);
        // Horizontally the centre must lie in the gap, left edge included and right edge excluded;
        // vertically any overlap of the frame is enough.
        const bool inGap = centre.x >= notch.minX() && centre.x < notch.maxX() &&
                           frame.maxY() > notch.minY() && frame.minY() < notch.maxY();
        if (inGap) {
            return false;
        }
    }
    return true;
}

bool framesNearlyEqual(const Rect& a, const Rect& b) {
    constexpr double limit = OpenerReads::kNearlyEqual;
    // All four edges are compared here, unlike sameAcross, which ignores the vertical place.
    return std::abs(a.minX() - b.minX()) < limit && std::abs(a.minY() - b.minY()) < limit &&
           std::abs(a.maxX() - b.maxX()) < limit && std::abs(a.maxY() - b.maxY()) < limit;
}

std::optional<Rect> chooseDrawnFrame(const std::vector<Rect>& frames, const std::optional<Rect>& near,
                                     int64_t index) {
    if (frames.empty()) {
        return std::nullopt;
    }
    if (frames.size() == 1) {
        return frames.front();
    }
    if (!near) {
        // A stable sort of a copy, so frames with equal left edges keep the caller's order.
        // Example: lefts 300, 100, 200 and index 5 clamp to 2, which gives the frame at 300; index
        // -1 gives the frame at 100.
        std::vector<Rect> ordered = frames;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
        const int64_t last = static_cast<int64_t>(ordered.size()) - 1;
        return ordered[static_cast<size_t>(std::clamp<int64_t>(index, 0, last))];
    }
    const Rect* nearest = &frames.front();
    for (const Rect& frame : frames) {
        // Only horizontal centres are compared; the strict less-than keeps the earlier frame on a
        // tie.
        if (std::abs(frame.midX() - near->midX()) < std::abs(nearest->midX() - near->midX())) {
            nearest = &frame;
        }
    }
    return *nearest;
}

std::optional<OpenerReads::LiveItem> OpenerReads::readLiveItem(
    const std::shared_ptr<Accessibility>& accessibility, const MenuBarItem& item, bool isSystemItem) {
    const std::vector<AXElement> children =
        StatusItemRecord::elements(accessibility, item.pid, kElementTimeout);
    // An app item without an identifier is found by its index alone: its children's identifiers would
    // cost a message each for nothing.
    std::vector<std::optional<std::string>> identifiers =
        needsIdentifiers(item, isSystemItem) ? identifiersOf(children)
                                             : std::vector<std::optional<std::string>>(children.size());
    const std::optional<size_t> match =
        matchingChild(identifiers, item.axIdentifier, item.index, isSystemItem);
    if (!match) {
        return std::nullopt;
    }
    const AXElement& element = children[*match];
    // The timeout is set before the braced initializer reads the actions and the frame, left to
    // right, so those two messages are bounded too.
    accessibility->setMessagingTimeout(element.raw(), kElementTimeout);
    // The index stored is the matched child's position now, which can differ from item.index when
    // an identifier matched.
    return LiveItem{element, static_cast<int64_t>(*match), element.actionNames(), frameOf(element)};
}

std::vector<Rect> OpenerReads::readOtherFrames(const std::shared_ptr<Accessibility>& accessibility,
                                               const MenuBarItem& item, bool isSystemItem) {
    const std::vector<AXElement> children =
        StatusItemRecord::elements(accessibility, item.pid, kElementTimeout);
    std::vector<std::optional<std::string>> identifiers =
        needsIdentifiers(item, isSystemItem) ? identifiersOf(children)
                                             : std::vector<std::optional<std::string>>(children.size());
    const std::vector<bool> self = selfChildren(identifiers, item.axIdentifier, item.index, isSystemItem);
    std::vector<Rect> frames;
    // Children marked as the item are skipped, and children with unreadable frames are left out,
    // so the result may be shorter than the number of other children.
    for (size_t i = 0; i < children.size(); ++i) {
        if (self[i]) {
            continue;
        }
        if (std::optional<Rect> frame = frameOf(children[i])) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

Task<std::optional<OpenerReads::LiveItem>> OpenerReads::liveItem(MenuBarItem item) {
    const std::shared_ptr<Accessibility> accessibility = services_.accessibility;
    const bool system = isSystemItem(item);
    // The lambda captures by reference locals that live in the coroutine frame across the
    // co_await; item is a by-value parameter held in that frame.
    auto job = [&accessibility, &item, system] { return readLiveItem(accessibility, item, system); };
    co_return co_await queue_.run(std::move(job));
}

Task<std::vector<Rect>> OpenerReads::otherItemFrames(MenuBarItem item) {
    const std::shared_ptr<Accessibility> accessibility = services_.accessibility;
    const bool system = isSystemItem(item);
    auto job = [&accessibility, &item, system] { return readOtherFrames(accessibility, item, system); };
    co_return co_await queue_.run(std::move(job));
}

Task<std::optional<OpenerReads::SettledFrame>> OpenerReads::waitForSettledFrame(MenuBarItem item,
                                                                                Duration within) {
    // Displays are read once, before polling, so a display change during the wait is not seen.
    const std::vector<MenuPlacement::Display> displays = this->displays();
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    std::optional<Rect> previous;  // the previous poll's frame, when that poll was usable
    std::optional<bool> firstUsable;
    while (true) {
        const std::optional<LiveItem> live = co_await liveItem(item);
        // A poll is usable only with a readable, non-null frame whose place passes isInAnyBar. An
        // unusable poll leaves previous empty at the end of the pass.
        std::optional<Rect> usable;
        if (live && live->frame && !live->frame->isNull() &&
            MenuPlacement::isInAnyBar(*live->frame, displays)) {
            usable = live->frame;
        }
        // Set by the first poll only, whatever later polls find.
        if (!firstUsable) {
            firstUsable = usable.has_value();
        }
        // Needs two consecutive usable polls nearly equal on all edges. Example: minX 100, 104 and
        // then 104.2 at 0, 30 and 60 ms settle at the third poll.
        if (usable && previous && framesNearlyEqual(*previous, *usable)) {
            co_return SettledFrame{*usable, *firstUsable};
        }
        // The bound is checked after the read, so at least one read always happens and a poll that
        // settles right at the bound still succeeds.
        if (clock.now() - start >= within) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        previous = usable;
    }
}

Task<std::optional<OpenerReads::FoundFrames>> OpenerReads::settledFrames(MenuBarItem item) {
    Clock& clock = Runtime::current().clock();
    // Timed from this call, so waited covers the whole settling wait.
    const Instant called = clock.now();
    const std::optional<SettledFrame> settled = co_await waitForSettledFrame(std::move(item), kSettledWithin);
    if (!settled) {
        co_return std::nullopt;
    }
    // frames always holds exactly the one settled frame here.
    co_return FoundFrames{{settled->frame}, settled->inBarAtFirstPoll, clock.now() - called};
}

Task<std::optional<OpenerReads::AgreeingFrame>> OpenerReads::waitForAgreeingFrame(MenuBarItem item) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    bool previousAgreed = false;
    while (true) {
        // Cancellation is checked at the top of every pass, so it is also checked after each
        // sleep.
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        bool agrees = false;
        std::optional<Rect> frame;
        const std::optional<std::vector<Rect>> drawn = co_await drawnFrames(item.pid);
        if (drawn) {
            // The live item is read only when the drawn read succeeded; a failed drawn read counts
            // as disagreement.
            const std::optional<LiveItem> live = co_await liveItem(item);
            frame = live ? live->frame : std::nullopt;
            if (frame) {
                const Point centre = frame->center();
                agrees = std::any_of(drawn->begin(), drawn->end(),
                                     [&](const Rect& d) { return d.insetBy(-1, -1).contains(centre); });
            }
        }
        // Two consecutive agreeing polls are needed; the frame returned is the second poll's.
        if (agrees && previousAgreed) {
            co_return AgreeingFrame{clock.now() - start, *frame};
        }
        if (clock.now() - start >= kAgreeWithin) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        previousAgreed = agrees;
    }
}

Task<std::optional<DrawnSnapshot>> OpenerReads::drawnSnapshot() {
    const std::shared_ptr<Accessibility> accessibility = services_.accessibility;
    const std::shared_ptr<Workspace> workspace = services_.workspace;
    // The captures by reference follow the same rule as in liveItem. The false argument and the
    // timeout are passed through to the reader unchanged.
    auto job = [&accessibility, &workspace] {
        return DrawnItemsReader::read(accessibility, *workspace, false, kDrawnReadTimeout);
    };
    co_return co_await queue_.run(std::move(job));
}

Task<std::optional<std::vector<Rect>>> OpenerReads::drawnFrames(pid_t pid) {
    const std::optional<DrawnSnapshot> snapshot = co_await drawnSnapshot();
    if (!snapshot) {
        co_return std::nullopt;
    }
    // An empty vector means the read worked but the app has nothing drawn.
    co_return framesOf(*snapshot, pid);
}

Task<std::optional<DrawnItemsReader::PressTarget>> OpenerReads::pressWrapper(std::string elementIdentifier,
                                                                             pid_t agentPID) {
    const std::shared_ptr<Accessibility> accessibility = services_.accessibility;
    // The pointer's display is looked up on the calling thread, before the job is queued.
    const std::optional<Rect> near = displayUnderPointer();
    auto job = [&accessibility, &elementIdentifier, agentPID, &near] {
        return DrawnItemsReader::pressWrapper(accessibility, elementIdentifier, agentPID, kDrawnReadTimeout,
                                              near);
    };
    co_return co_await queue_.run(std::move(job));
}

Task<std::optional<OpenerReads::FoundFrames>> OpenerReads::waitUntilDrawn(MenuBarItem item, Duration within) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    // True only for the first read. A failed read or an empty result counts as not drawn, and the
    // flag turns false after the first sleep.
    bool first = true;
    while (true) {
        const std::optional<std::vector<Rect>> frames = co_await drawnFrames(item.pid);
        if (frames && !frames->empty()) {
            co_return FoundFrames{*frames, first, clock.now() - start};
        }
        if (clock.now() - start >= within) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        first = false;
    }
}

Task<OpenerReads::DrawingWatch> OpenerReads::watchDrawing(MenuBarItem item, std::set<pid_t> others) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        // A cancelled watch returns the default value: no frames, atOnce false and othersDrew
        // false.
        co_return DrawingWatch{};
    }
    bool atOnce = true;
    // The other hidden apps not drawn at the first good read: only those may show that everything is
    // drawn now while this item is not.
    std::optional<std::set<pid_t>> waiting;
    std::optional<Instant> othersDrewAt;
    while (true) {
        const std::optional<DrawnSnapshot> snapshot = co_await drawnSnapshot();
        if (snapshot) {
            std::vector<Rect> frames = framesOf(*snapshot, item.pid);
            if (!frames.empty()) {
                co_return DrawingWatch{std::move(frames), atOnce, clock.now() - start, false};
            }
            const std::set<pid_t> drawnNow = snapshot->pids();
            // Filled at the first successful snapshot from the others not drawn then. A failed
            // first read leaves it for the next successful one.
            if (!waiting) {
                waiting.emplace();
                for (pid_t pid : others) {
                    if (!drawnNow.contains(pid)) {
                        waiting->insert(pid);
                    }
                }
            } else if (!othersDrewAt) {
                const bool anotherDrew = std::any_of(waiting->begin(), waiting->end(),
                                                     [&](pid_t pid) { return drawnNow.contains(pid); });
                if (anotherDrew) {
                    othersDrewAt = clock.now();
                }
            }
        }
        const Instant now = clock.now();
        // Example: a watch ends at 1500 ms when nothing else drew. If a waiting app drew at 1200
        // ms, it goes on to 2200 ms; a draw at 200 ms still ends at 1500 ms.
        const bool goesOn =
            now - start < kWatchAtLeast || (othersDrewAt && now - *othersDrewAt < kWatchAfterOthers);
        if (!goesOn) {
            co_return DrawingWatch{std::nullopt, false, now - start, othersDrewAt.has_value()};
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return DrawingWatch{};
        }
        atOnce = false;
    }
}

Task<std::optional<Rect>> OpenerReads::frameToClick(std::vector<Rect> candidates, MenuBarItem item) {
    std::vector<Rect> kept = candidates;
    // The pointer's location comes from a fresh Quartz event; no event or no display service skips
    // the display filter.
    const std::optional<QuartzEvent> pointerEvent = services_.quartzEvents->makeEvent();
    if (pointerEvent && services_.currentDisplays) {
        // Only the first display holding the pointer is used. Candidates centred on it are kept;
        // when none are, every candidate is kept.
        for (const MenuPlacement::Display& display : services_.currentDisplays()) {
            if (!display.frame.contains(pointerEvent->location)) {
                continue;
            }
            std::vector<Rect> onDisplay;
            for (const Rect& candidate : candidates) {
                if (display.frame.contains(candidate.center())) {
                    onDisplay.push_back(candidate);
                }
            }
            if (!onDisplay.empty()) {
                kept = std::move(onDisplay);
            }
            break;
        }
    }
    // Exactly one kept candidate is returned without any Accessibility read.
    if (kept.size() == 1) {
        co_return kept.front();
    }
    // With zero or several kept, the first kept candidate grown by one point that holds the live
    // frame's centre wins. No live frame, or no such candidate, gives none.
    const std::optional<LiveItem> live = co_await liveItem(std::move(item));
    if (!live || !live->frame) {
        co_return std::nullopt;
    }
    const Point centre = live->frame->center();
    for (const Rect& candidate : kept) {
        if (candidate.insetBy(-1, -1).contains(centre)) {
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

Task<std::optional<Rect>> OpenerReads::stableClickFrame(MenuBarItem item) {
    Clock& clock = Runtime::current().clock();
    // The deadline is fixed once; there is no per-wait bound passed in.
    const Instant deadline = clock.now() + kStableClickWithin;
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    std::optional<Rect> previous;
    while (true) {
        const std::optional<std::vector<Rect>> frames = co_await drawnFrames(item.pid);
        // A failed drawn read or nothing drawn ends the wait at once, without waiting for the
        // deadline.
        if (!frames || frames->empty()) {
            co_return std::nullopt;
        }
        const std::optional<Rect> chosen = co_await frameToClick(*frames, item);
        // A pass that chooses nothing leaves previous empty, so two consecutive passes with
        // choices are needed.
        if (chosen && previous && sameAcross(*previous, *chosen)) {
            co_return chosen;
        }
        if (clock.now() >= deadline) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        previous = chosen;
    }
}

Task<std::optional<std::string>> OpenerReads::landingNote(MenuBarItem item, PeekLanding landing) {
    if (!landing.windowID) {
        // An empty note, not none, so callers can tell an item without a landing window from a
        // cancelled wait.
        co_return std::string();
    }
    Clock& clock = Runtime::current().clock();
    // The deadline runs from the landing, not from this call, so a late call may get only one
    // pass.
    const Instant deadline = landing.at + kLandingDeadline;
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    bool missingBefore = false;
    while (true) {
        if (const std::optional<StatusWindow> window = barWindow(*landing.windowID)) {
            const std::optional<LiveItem> live = co_await liveItem(item);
            const Instant now = clock.now();
            // With no live item or no readable frame, overlapsEnough is given none.
            if (MenuPlacement::overlapsEnough(live ? live->frame : std::nullopt, window->frame)) {
                co_return afterLanding("its app's frame agreed", landing.milliseconds(now), "");
            }
            if (now >= deadline) {
                co_return afterLanding("its app's frame did not agree", landing.milliseconds(now),
                                       ", pressing all the same");
            }
            // Finding the window resets the missing streak.
            missingBefore = false;
        } else {
            // A window may vanish for one poll while it moves; twice in a row it is not there.
            const Instant now = clock.now();
            // Example: missing on pass 1 sets the flag, found on pass 2 clears it, and missing on
            // passes 3 and 4 ends the wait at pass 4.
            if (missingBefore || now >= deadline) {
                co_return afterLanding("its window is not in the bar", landing.milliseconds(now),
                                       ", pressing all the same");
            }
            missingBefore = true;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
    }
}

Task<std::optional<Rect>> OpenerReads::waitForSteadyWindow(uint32_t windowID, Duration within) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    std::optional<Rect> previous;
    while (true) {
        const std::optional<StatusWindow> window = barWindow(windowID);
        if (window && previous && framesNearlyEqual(*previous, window->frame)) {
            co_return window->frame;
        }
        // A missing window clears previous, so two consecutive found, nearly equal frames are
        // needed.
        previous = window ? std::optional<Rect>(window->frame) : std::nullopt;
        if (clock.now() - start >= within) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
    }
}

Task<std::optional<Rect>> OpenerReads::clickFrame(std::optional<uint32_t> afterPeek, MenuBarItem item,
                                                  std::string label) {
    if (afterPeek) {
        // Each wait has its own kClickAimWithin bound, so the whole call can take about twice
        // that.
        if (std::optional<Rect> steady = co_await waitForSteadyWindow(*afterPeek, kClickAimWithin)) {
            co_return steady;
        }
        // A cancelled wait also returns none; checking here avoids the log line and the second
        // wait.
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        log_.info("open {}: the window the peek moved is not steady in the bar; aiming at its app's frame",
                  label);
    }
    const std::optional<SettledFrame> settled =
        co_await waitForSettledFrame(std::move(item), kClickAimWithin);
    co_return settled ? std::optional<Rect>(settled->frame) : std::nullopt;
}

Task<bool> OpenerReads::isOnShownMenuBar(Point point) {
    // The shared pointer and the point are captured by value, so the job refers to no coroutine
    // locals.
    co_return co_await queue_.run([windowList = services_.windowList, point] {
        return OpenerGeometry::isOnShownBarWindow(point, MenuSessionMonitor::onScreenWindows(*windowList));
    });
}

Task<bool> OpenerReads::isOnWindowServerStatusWindow(Point point) {
    co_return co_await queue_.run(
        [windowList = services_.windowList, displays = geometry_.displayBounds(), point] {
            return OpenerGeometry::isOnWindowServerStatusWindow(point, *windowList, displays);
        });
}

std::optional<Rect> OpenerReads::displayUnderPointer() const {
    const std::optional<QuartzEvent> pointer = services_.quartzEvents->makeEvent();
    if (!pointer || !services_.currentDisplays) {
        return std::nullopt;
    }
    // The first display holding the pointer wins, the same rule frameToClick uses.
    for (const MenuPlacement::Display& display : services_.currentDisplays()) {
        if (display.frame.contains(pointer->location)) {
            return display.frame;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix
