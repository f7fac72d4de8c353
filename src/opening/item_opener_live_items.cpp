// Where the item's status item is now, as its app reports it through Accessibility.
#include <utility>

#include "menubar/status_item_record.h"
#include "opening/item_opener.h"

namespace ombrix {

namespace {

// A child's identifier when it reads as a string; none when it is unreadable, absent or of another kind.
std::vector<std::optional<std::string>> identifiersOf(const std::vector<AXElement>& children) {
    // The result holds one entry per child in the same order, so an index into it is also an index
    // into children.
    std::vector<std::optional<std::string>> identifiers;
    identifiers.reserve(children.size());
    for (const AXElement& child : children) {
        identifiers.push_back(child.string(AXAttribute::identifier));
    }
    return identifiers;
}

bool needsIdentifiers(const MenuBarItem& item, bool isSystemItem) {
    return isSystemItem || item.axIdentifier.has_value();
}

// The position and size come back from one request, in the order they were asked for.
std::optional<Rect> frameOf(const AXElement& element) {
    const std::vector<std::optional<AXObject>> values =
        element.values({AXAttribute::position, AXAttribute::size});
    return AXElement::frame(values[0], values[1]);
}

}  // namespace

// Reads synchronously. It lists the app's status item elements, picks the child that matches the
// item's identifier or index, and reads that child's actions and frame. The messaging timeout is
// set on the chosen element so that later calls on it wait no longer than kElementTimeout.
std::optional<ItemOpener::LiveItem> ItemOpener::readLiveItem(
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
    accessibility->setMessagingTimeout(element.raw(), kElementTimeout);
    return LiveItem{element, static_cast<int64_t>(*match), element.actionNames(), frameOf(element)};
}

// Returns the frames of the app's status item elements that selfChildren does not mark as this
// item. Children whose frame cannot be read are dropped, so the result may be shorter than the
// child list.
std::vector<Rect> ItemOpener::readOtherFrames(const std::shared_ptr<Accessibility>& accessibility,
                                              const MenuBarItem& item, bool isSystemItem) {
    const std::vector<AXElement> children =
        StatusItemRecord::elements(accessibility, item.pid, kElementTimeout);
    std::vector<std::optional<std::string>> identifiers =
        needsIdentifiers(item, isSystemItem) ? identifiersOf(children)
                                             : std::vector<std::optional<std::string>>(children.size());
    const std::vector<bool> self = selfChildren(identifiers, item.axIdentifier, item.index, isSystemItem);
    std::vector<Rect> frames;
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

Task<std::optional<ItemOpener::LiveItem>> ItemOpener::liveItem(MenuBarItem item) {
    const std::shared_ptr<Accessibility> accessibility = env_.accessibility;
    const bool system = isSystemItem(item);
    // The lambda captures by reference. That holds up because accessibility and item live in this
    // coroutine's frame until the awaited run finishes.
    auto job = [&accessibility, &item, system] { return readLiveItem(accessibility, item, system); };
    co_return co_await reads_.run(std::move(job));
}

Task<std::vector<Rect>> ItemOpener::otherItemFrames(MenuBarItem item) {
    const std::shared_ptr<Accessibility> accessibility = env_.accessibility;
    const bool system = isSystemItem(item);
    auto job = [&accessibility, &item, system] { return readOtherFrames(accessibility, item, system); };
    co_return co_await reads_.run(std::move(job));
}

// A poll is usable when the frame exists, is not null and lies in some display's bar. The frame
// has settled once two consecutive usable polls are nearly equal. inBarAtFirstPoll reports whether
// the very first poll was usable.
Task<std::optional<ItemOpener::SettledFrame>> ItemOpener::waitForSettledFrame(MenuBarItem item,
                                                                              Duration within) {
    const std::vector<MenuPlacement::Display> displays =
        env_.currentDisplays ? env_.currentDisplays() : std::vector<MenuPlacement::Display>{};
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    std::optional<Rect> previous;  // the previous poll's frame, when that poll was usable
    std::optional<bool> firstUsable;
    while (true) {
        const std::optional<LiveItem> live = co_await liveItem(item);
        std::optional<Rect> usable;
        if (live && live->frame && !live->frame->isNull() &&
            MenuPlacement::isInAnyBar(*live->frame, displays)) {
            usable = live->frame;
        }
        if (!firstUsable) {
            firstUsable = usable.has_value();
        }
        if (usable && previous && framesNearlyEqual(*previous, *usable)) {
            co_return SettledFrame{*usable, *firstUsable};
        }
        if (clock.now() - start >= within) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        // An unusable poll stores nullopt here, which breaks the pair and means two fresh usable
        // reads are needed.
        previous = usable;
    }
}

Task<std::optional<ItemOpener::FoundFrames>> ItemOpener::settledFrames(MenuBarItem item) {
    Clock& clock = Runtime::current().clock();
    const Instant called = clock.now();
    // The elapsed time returned below covers this whole wait.
    const std::optional<SettledFrame> settled = co_await waitForSettledFrame(std::move(item), kSettledWithin);
    if (!settled) {
        co_return std::nullopt;
    }
    co_return FoundFrames{{settled->frame}, settled->inBarAtFirstPoll, clock.now() - called};
}

// The app's frame agrees when its centre lies inside a drawn frame grown by one point on each
// side. For example, with a drawn frame spanning x 100 to 120, a centre at 120.5 lies inside 99 to
// 121. Two agreeing polls in a row are needed.
Task<std::optional<ItemOpener::AgreeingFrame>> ItemOpener::waitForAgreeingFrame(MenuBarItem item) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    bool previousAgreed = false;
    while (true) {
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        bool agrees = false;
        std::optional<Rect> frame;
        const std::optional<std::vector<Rect>> drawn = co_await drawnFrames(item.pid);
        // When no drawn frames can be read, the poll counts as disagreeing, which resets the pair.
        if (drawn) {
            const std::optional<LiveItem> live = co_await liveItem(item);
            frame = live ? live->frame : std::nullopt;
            if (frame) {
                const Point centre = frame->center();
                agrees = std::any_of(drawn->begin(), drawn->end(),
                                     [&](const Rect& d) { return d.insetBy(-1, -1).contains(centre); });
            }
        }
        if (agrees && previousAgreed) {
            co_return AgreeingFrame{clock.now() - start, *frame};
        }
        // Unlike the other waits here, cancellation is checked at the top of the loop, before each
        // read.
        if (clock.now() - start >= kAgreeWithin) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        previousAgreed = agrees;
    }
}

}  // namespace ombrix
