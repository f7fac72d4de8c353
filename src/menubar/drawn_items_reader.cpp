/*
 * Walks the menu bar agent's Accessibility tree: application, then bar windows, then one wrapper
 * per drawn icon, then the wrapper's children. `read` turns the wrappers into a `DrawnSnapshot` of
 * owned, deduplicated, x-sorted items, and `drawnPIDs` reduces one such read to pids.
 * `walkWrappers` instead keeps each wrapper's elements and looks for system identifiers;
 * `identifiedRead` copies out its wrappers, and `pressWrapper` picks one through
 * `SystemItemOpening::pickChild` and searches its elements for one that can be pressed. Each
 * element is given the caller's messaging timeout before it is read. A failed read clears the
 * result's completeness and the loop moves on.
 */
#include "menubar/drawn_items_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "menubar/menu_bar_scanner.h"
#include "menubar/standardized_rect.h"
#include "menubar/system_item_opening.h"
#include "runtime/runtime.h"

namespace ombrix::DrawnItemsReader {

namespace {

// Prefix of a system item's identifier; `systemIdentifier` accepts only this prefix.
constexpr const char* kSystemIdentifierPrefix = "com.apple.menuextra";
// A second identifier prefix, accepted only by `walkWrappers` when it identifies system items.
constexpr const char* kLiveActivityPrefix = "live-activity-pill-";
// A childless wrapper this narrow or narrower, with the button role, is the overflow button « ».
constexpr double kMaxOverflowButtonWidth = 40;
// Two frames whose horizontal overlap is at most this much do not mix.
constexpr double kOverlapTolerance = 2;

void setTimeout(Accessibility& accessibility, AXUIElement element, float timeout) {
    accessibility.setMessagingTimeout(element, timeout);
}

// Falls back to the pid stored in the element handle when Accessibility gives none for it.
pid_t pidOf(const Accessibility& accessibility, AXUIElement element) {
    return accessibility.pid(element).value_or(element.pid);
}

// A frame needs both position and size to have read as values; a missing or failed read of either
// gives none.
std::optional<Rect> frameOf(const AXRead& position, const AXRead& size) {
    const auto* p = std::get_if<AXRead::Value>(&position.outcome);
    const auto* s = std::get_if<AXRead::Value>(&size.outcome);
    if (!p || !s) {
        return std::nullopt;
    }
    return AXElement::frame(p->object, s->object);
}

// One wrapper's frame and children, read in one call.
struct WrapperRead {
    std::optional<Rect> frame;  // none when the read failed or its values give no rectangle
    AXError error = AXError::success;
    // Starts as no value, so a batch read that returns no list leaves no children and no frame;
    // callers then treat the wrapper as unreadable.
    AXRead children{AXRead::NoValue{}};
};

WrapperRead readWrapper(const AXElement& wrapper, float timeout) {
    setTimeout(*wrapper.accessibility(), wrapper.raw(), timeout);
    auto [reads, error] = wrapper.read({AXAttribute::position, AXAttribute::size, AXAttribute::children});
    if (!reads) {
        return WrapperRead{std::nullopt, error};
    }
    // The indices follow the attribute list passed to `read`: 0 position, 1 size, 2 children.
    return WrapperRead{frameOf((*reads)[0], (*reads)[1]), error, (*reads)[2]};
}

// The elements of a children entry that read as a list; none for anything else.
std::vector<AXUIElement> childElements(const AXRead& children) {
    // Both a failed and an absent children read give an empty list here, so callers that must tell
    // them apart check for `Failed` first.
    const auto* value = std::get_if<AXRead::Value>(&children.outcome);
    if (!value) {
        return {};
    }
    std::optional<AXArray> array = value->object.asArray();
    return array ? axUIElements(*array) : std::vector<AXUIElement>{};
}

// The owner of a wrapper's contents: the first child of another process than the agent, else the first.
AXUIElement ownerElement(const Accessibility& accessibility, const std::vector<AXUIElement>& children,
                         pid_t agentPID) {
    // With children owned by the agent and by pid 500 in that order, the pid-500 element is
    // returned.
    for (AXUIElement child : children) {
        if (pidOf(accessibility, child) != agentPID) {
            return child;
        }
    }
    // Needs a non-empty list; both callers return early on empty children before calling this.
    return children.front();
}

bool isOverflowButton(const AXElement& wrapper, const Rect& frame) {
    // A zero or negative width never counts. With the button role, a 30-point-wide wrapper is the
    // overflow button and a 41-point-wide one is not.
    return frame.width() > 0 && frame.width() <= kMaxOverflowButtonWidth &&
           wrapper.string(AXAttribute::role) == std::string(AXRole::button);
}

void appendOnce(std::vector<Rect>& frames, const Rect& frame) {
    // Rect equality is exact, so two frames that differ by a fraction of a point are both kept.
    if (std::find(frames.begin(), frames.end(), frame) == frames.end()) {
        frames.push_back(frame);
    }
}

// "<pid>@<minX rounded half away from zero>": one icon per process and place within one read.
std::string seenKey(pid_t pid, const Rect& frame) {
    // Example: pid 412 at minX 99.6 gives "412@100". minX -0.3 rounds to -0.0, which equals 0 and
    // is written as 0.0, so the key is "412@0" rather than "412@-0".
    double x = std::round(frame.minX());
    return fmt::format("{}@{:.0f}", pid, x == 0 ? 0.0 : x);
}

bool hasPrefix(const std::string& text, const char* prefix) {
    return text.starts_with(prefix);
}

}  // namespace

std::optional<pid_t> menuBarAgentPID(const Workspace& workspace) {
    for (const RunningApplicationRef& app : workspace.runningApplications(kAgentBundleID)) {
        // An agent that restarted may still be listed under its old pid until the list catches up.
        if (app && !app->isTerminated()) {
            return app->processIdentifier();
        }
    }
    return std::nullopt;
}

// Misses are cached too, so a pid with no running app is looked up once per read.
std::optional<std::string> bundleID(pid_t pid, std::map<pid_t, std::optional<std::string>>& cache,
                                    const Workspace& workspace) {
    auto it = cache.find(pid);
    if (it != cache.end()) {
        return it->second;
    }
    RunningApplicationRef app = workspace.runningApplication(pid);
    std::optional<std::string> id = app ? app->bundleIdentifier() : std::nullopt;
    cache.emplace(pid, id);
    return id;
}

// The element's own identifier wins. Otherwise children are tried in order, and a failed children
// read gives an empty list and so none.
std::optional<std::string> systemIdentifier(const AXElement& element, float timeout) {
    std::optional<std::string> own = element.string(AXAttribute::identifier);
    if (own && hasPrefix(*own, kSystemIdentifierPrefix)) {
        return own;
    }
    std::vector<AXUIElement> children =
        element.elements(AXAttribute::children).first.value_or(std::vector<AXUIElement>{});
    for (AXUIElement child : children) {
        setTimeout(*element.accessibility(), child, timeout);
        AXElement c(element.accessibility(), child);
        std::optional<std::string> id = c.string(AXAttribute::identifier);
        if (id && hasPrefix(*id, kSystemIdentifierPrefix)) {
            return id;
        }
    }
    return std::nullopt;
}

// Order: trust, agent pid, application element, bar windows, then each window's wrappers. Items
// are deduplicated, sorted by minX and timed.
std::optional<DrawnSnapshot> read(const std::shared_ptr<Accessibility>& accessibility,
                                  const Workspace& workspace, bool withDetails, float timeout) {
    if (!accessibility->isProcessTrusted()) {
        return std::nullopt;
    }
    std::optional<pid_t> agent = menuBarAgentPID(workspace);
    if (!agent) {
        return std::nullopt;
    }
    // Timing starts after the agent lookup, so `readMicroseconds` covers only the Accessibility
    // walk.
    Clock& clock = Runtime::current().clock();
    Instant start = clock.now();
    AXElement app(accessibility, accessibility->createApplication(*agent));
    setTimeout(*accessibility, app.raw(), timeout);
    std::optional<std::vector<AXUIElement>> windows = app.elements(AXAttribute::windows).first;
    // No windows gives none rather than an empty snapshot, which keeps "no reading" apart from
    // "nothing drawn".
    if (!windows || windows->empty()) {
        return std::nullopt;
    }

    DrawnSnapshot snapshot;
    // Starts complete; every failure below only ever clears it.
    snapshot.isComplete = true;
    std::set<std::string> seen;
    std::map<pid_t, std::optional<std::string>> bundleIDs;
    for (AXUIElement window : *windows) {
        AXElement bar(accessibility, window);
        setTimeout(*accessibility, window, timeout);
        std::vector<std::optional<AXObject>> barValues =
            bar.values({AXAttribute::position, AXAttribute::size});
        // A bar window whose frame cannot be read is left out of `barFrames` without clearing
        // `isComplete`.
        if (std::optional<Rect> barFrame = AXElement::frame(barValues[0], barValues[1])) {
            snapshot.barFrames.push_back(*barFrame);
        }
        std::optional<std::vector<AXUIElement>> wrappers = bar.elements(AXAttribute::children).first;
        if (!wrappers) {
            snapshot.isComplete = false;
            continue;
        }
        for (AXUIElement raw : *wrappers) {
            AXElement wrapper(accessibility, raw);
            WrapperRead wrapperRead = readWrapper(wrapper, timeout);
            const std::optional<Rect>& frame = wrapperRead.frame;
            // A frame that is not a finite rectangle cannot be told apart from another icon's.
            if (!frame || !frame->isFinite() ||
                std::holds_alternative<AXRead::Failed>(wrapperRead.children.outcome)) {
                snapshot.isComplete = false;
                continue;
            }
            std::vector<AXUIElement> children = childElements(wrapperRead.children);
            // A childless wrapper never becomes an item; at most it is recorded as the overflow
            // button.
            if (children.empty()) {
                if (isOverflowButton(wrapper, *frame)) {
                    snapshot.hasOverflowButton = true;
                    appendOnce(snapshot.overflowButtonFrames, *frame);
                }
                continue;
            }
            AXElement owner(accessibility, ownerElement(*accessibility, children, *agent));
            pid_t pid = pidOf(*accessibility, owner.raw());
            // `seen` lives for the whole read across all bar windows, so a second wrapper with the
            // same pid and rounded minX is dropped wherever it sits.
            if (!seen.insert(seenKey(pid, *frame)).second) {
                continue;
            }
            DrawnItem item;
            item.pid = pid;
            item.frame = *frame;
            // The owner is the agent only when every child belongs to the agent, as `ownerElement`
            // prefers any other process.
            item.isSystem = pid == *agent;
            item.bundleID = bundleID(pid, bundleIDs, workspace);
            // Role and identifier cost extra Accessibility calls, so they are read only for system
            // items and only when asked.
            if (item.isSystem && withDetails) {
                setTimeout(*accessibility, owner.raw(), timeout);
                item.role = owner.string(AXAttribute::role);
                // This flags the overflow button even when no childless wrapper was found.
                if (item.role == std::string(AXRole::button)) {
                    snapshot.hasOverflowButton = true;
                }
                item.systemIdentifier = systemIdentifier(owner, timeout);
            }
            snapshot.items.push_back(std::move(item));
        }
    }
    // A read with no system item counts as incomplete even when every call succeeded.
    if (std::none_of(snapshot.items.begin(), snapshot.items.end(),
                     [](const DrawnItem& item) { return item.isSystem; })) {
        snapshot.isComplete = false;
    }
    // Sorted once after all windows, so items of several bar windows interleave by x. The stable
    // sort keeps the found order for equal minX.
    std::stable_sort(snapshot.items.begin(), snapshot.items.end(),
                     [](const DrawnItem& a, const DrawnItem& b) { return a.frame.minX() < b.frame.minX(); });
    // `duration_cast` truncates: 1999.7 microseconds is stored as 1999.
    snapshot.readMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.now() - start).count();
    return snapshot;
}

// Unlike `read`, missing windows still give a `Walk`, with both flags false and `firstFailure` set
// to the windows error.
std::optional<Walk> walkWrappers(const std::shared_ptr<Accessibility>& accessibility, pid_t agentPID,
                                 float timeout) {
    if (!accessibility->isProcessTrusted()) {
        return std::nullopt;
    }
    AXElement app(accessibility, accessibility->createApplication(agentPID));
    setTimeout(*accessibility, app.raw(), timeout);
    auto [windows, windowsError] = app.elements(AXAttribute::windows);
    Walk walk;
    if (!windows || windows->empty()) {
        walk.firstFailure = windowsError;
        return walk;
    }
    walk.isComplete = true;
    walk.hasEveryFrame = true;
    // Only the first error is kept; later ones still clear `isComplete`.
    auto recordFailure = [&](AXError error) {
        walk.isComplete = false;
        if (!walk.firstFailure) {
            walk.firstFailure = error;
        }
    };

    for (AXUIElement window : *windows) {
        AXElement bar(accessibility, window);
        setTimeout(*accessibility, window, timeout);
        auto [wrappers, barError] = bar.elements(AXAttribute::children);
        if (!wrappers) {
            recordFailure(barError);
            walk.hasEveryFrame = false;
            continue;
        }
        for (AXUIElement raw : *wrappers) {
            AXElement wrapper(accessibility, raw);
            WrapperRead wrapperRead = readWrapper(wrapper, timeout);
            const std::optional<Rect>& frame = wrapperRead.frame;
            // Any frame is accepted here, finite or not; only a missing frame is a failure.
            if (!frame) {
                recordFailure(wrapperRead.error);
                walk.hasEveryFrame = false;
                continue;
            }
            const AXRead& childrenRead = wrapperRead.children;
            // A wrapper whose children failed is still kept, under the agent's pid with no
            // identifier and flagged as unread, so callers know an icon sits there.
            if (const auto* failed = std::get_if<AXRead::Failed>(&childrenRead.outcome)) {
                recordFailure(failed->error);
                walk.wrappers.push_back(
                    WalkedWrapper{IdentifiedWrapper{agentPID, *frame, std::nullopt, true}, {wrapper}});
                continue;
            }
            std::vector<AXUIElement> children = childElements(childrenRead);
            if (children.empty()) {
                if (isOverflowButton(wrapper, *frame)) {
                    appendOnce(walk.overflowButtonFrames, *frame);
                }
                continue;
            }
            pid_t ownerPID = pidOf(*accessibility, ownerElement(*accessibility, children, agentPID));
            // The tree starts with the wrapper itself, then its children, so the wrapper is
            // searched first for an identifier and for a press action.
            WalkedWrapper walked{IdentifiedWrapper{ownerPID, *frame, std::nullopt, false}, {wrapper}};
            for (AXUIElement child : children) {
                walked.tree.emplace_back(accessibility, child);
            }
            if (ownerPID == agentPID) {
                // A system item: its identifier may sit on the element, a child or a grandchild.
                std::optional<AXError> localFailure;
                auto noteLocal = [&](AXError error) {
                    if (!localFailure) {
                        localFailure = error;
                    }
                };
                for (AXUIElement child : children) {
                    setTimeout(*accessibility, child, timeout);
                    auto [grandchildren, error] =
                        AXElement(accessibility, child).elements(AXAttribute::children);
                    if (!grandchildren) {
                        noteLocal(error);
                        continue;
                    }
                    for (AXUIElement grandchild : *grandchildren) {
                        walked.tree.emplace_back(accessibility, grandchild);
                    }
                }
                // Search order is wrapper, children, then grandchildren; the first matching
                // identifier wins.
                for (const AXElement& element : walked.tree) {
                    setTimeout(*accessibility, element.raw(), timeout);
                    AXCopyResult id = element.copy(AXAttribute::identifier);
                    // No value or an unsupported attribute is normal absence, not a failure.
                    if (id.error == AXError::noValue || id.error == AXError::attributeUnsupported) {
                        continue;
                    }
                    if (id.error != AXError::success || !id.value) {
                        noteLocal(id.error);
                        continue;
                    }
                    std::optional<std::string> text = id.value->asString();
                    if (text && (hasPrefix(*text, kSystemIdentifierPrefix) ||
                                 hasPrefix(*text, kLiveActivityPrefix))) {
                        walked.wrapper.identifier = text;
                        break;
                    }
                }
                // A found identifier overrides earlier local errors. A failure is recorded only
                // when nothing matched and some read failed.
                if (!walked.wrapper.identifier && localFailure) {
                    walked.wrapper.identifierUnread = true;
                    recordFailure(*localFailure);
                }
            }
            walk.wrappers.push_back(std::move(walked));
        }
    }
    return walk;
}

std::optional<IdentifiedRead> identifiedRead(const std::shared_ptr<Accessibility>& accessibility,
                                             pid_t agentPID, float timeout) {
    std::optional<Walk> walk = walkWrappers(accessibility, agentPID, timeout);
    if (!walk) {
        return std::nullopt;
    }
    IdentifiedRead read;
    // Moving out of the local walk leaves its trees behind; only the identified wrappers are
    // returned.
    for (WalkedWrapper& walked : walk->wrappers) {
        read.wrappers.push_back(std::move(walked.wrapper));
    }
    read.overflowButtonFrames = std::move(walk->overflowButtonFrames);
    read.isComplete = walk->isComplete;
    read.hasEveryFrame = walk->hasEveryFrame;
    read.firstFailure = walk->firstFailure;
    return read;
}

std::optional<PressTarget> pressWrapper(const std::shared_ptr<Accessibility>& accessibility,
                                        const std::string& identifier, pid_t agentPID, float timeout,
                                        const std::optional<Rect>& near) {
    std::optional<Walk> walk = walkWrappers(accessibility, agentPID, timeout);
    if (!walk) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> identifiers;
    std::vector<Rect> frames;
    // The two lists are parallel to `walk->wrappers`, so the index `pickChild` returns picks the
    // same wrapper's tree.
    for (const WalkedWrapper& walked : walk->wrappers) {
        identifiers.push_back(walked.wrapper.identifier);
        frames.push_back(walked.wrapper.frame);
    }
    std::optional<std::size_t> picked = SystemItemOpening::pickChild(identifiers, frames, identifier, near);
    if (!picked) {
        return std::nullopt;
    }
    std::vector<PressTarget> pressable;
    for (const AXElement& element : walk->wrappers[*picked].tree) {
        // Each element in tree order is asked for its actions, and every one offering press is
        // kept.
        setTimeout(*accessibility, element.raw(), timeout);
        std::vector<std::string> names = element.actionNames();
        if (std::find(names.begin(), names.end(), AXAction::press) != names.end()) {
            pressable.push_back(PressTarget{element, std::move(names)});
        }
    }
    // An element whose own identifier equals the requested one wins. Otherwise the first pressable
    // element, in tree order, is returned.
    for (const PressTarget& target : pressable) {
        if (target.element.string(AXAttribute::identifier) == identifier) {
            return target;
        }
    }
    if (pressable.empty()) {
        return std::nullopt;
    }
    return pressable.front();
}

std::set<std::size_t> overlappingIndices(const std::vector<Rect>& frames, const std::vector<Rect>& others) {
    // Null rectangles never overlap anything. Standardising first means a rectangle with negative
    // width or height is measured by its real edges.
    auto mix = [](Rect a, Rect b) {
        if (a.isNull() || b.isNull()) {
            return false;
        }
        a = standardized(a);
        b = standardized(b);
        // Example: spans 0–20 and 18–40 overlap by 2, which is not more than 2, so they do not
        // mix; 0–20 and 17–40 overlap by 3 and do. Frames that only touch vertically have zero
        // height and never mix.
        double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
        double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
        return width > kOverlapTolerance && height > 0;
    };
    std::set<std::size_t> indices;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        bool hit =
            std::any_of(others.begin(), others.end(), [&](const Rect& o) { return mix(frames[i], o); });
        // Stops at the first hit; an index is never compared with itself.
        for (std::size_t j = 0; j < frames.size() && !hit; ++j) {
            hit = j != i && mix(frames[i], frames[j]);
        }
        if (hit) {
            indices.insert(i);
        }
    }
    return indices;
}

std::optional<std::vector<pid_t>> drawnPIDs(const std::shared_ptr<Accessibility>& accessibility,
                                            const Workspace& workspace, const Displays& displays) {
    // The read runs without details and with the shared timeout. An incomplete read gives none
    // rather than a partial list.
    std::optional<DrawnSnapshot> snapshot = read(accessibility, workspace, false, kTimeout);
    if (!snapshot || !snapshot->isComplete) {
        return std::nullopt;
    }
    std::vector<pid_t> pids;
    // Pids are taken from a vector, so an app with several drawn items appears once per item.
    for (const DrawnItem& item : MenuBarScanner::mainDisplayDrawnItems(
             snapshot->items, displays.displayBounds(displays.mainDisplayID()))) {
        pids.push_back(item.pid);
    }
    return pids;
}

}  // namespace ombrix::DrawnItemsReader
