#include "opening/item_opener.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ombrix {

namespace {

bool isNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// The children a system item could be: those carrying its identifier, or, for an item without one,
// those carrying none (unreadable, absent, of another kind or empty).
std::vector<size_t> systemCandidates(const std::vector<std::optional<std::string>>& identifiers,
                                     const std::optional<std::string>& axIdentifier) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < identifiers.size(); ++i) {
        const bool qualifies =
            isNonEmpty(axIdentifier) ? identifiers[i] == axIdentifier : !isNonEmpty(identifiers[i]);
        if (qualifies) {
            candidates.push_back(i);
        }
    }
    return candidates;
}

std::optional<size_t> inRange(int64_t index, size_t count) {
    if (index < 0 || static_cast<uint64_t>(index) >= count) {
        return std::nullopt;
    }
    return static_cast<size_t>(index);
}

}  // namespace

ItemOpener::ItemOpener(Environment environment)
    : env_(std::move(environment)),
      click_(
          std::make_shared<OpenerClick>(OpenerClick::Services{env_.program, env_.windows, env_.quartzEvents},
                                        ScreenGeometry(env_.displays, env_.screens, env_.statusBar))),
      geometry_(env_.displays, env_.screens, env_.statusBar),
      log_(std::string(kLogSubsystem), "open"),
      reads_(kReadQueue) {}

ItemOpener::Environment& ItemOpener::Environment::readingFrom(const Platform& platform) {
    accessibility = platform.accessibility;
    workspace = platform.workspace;
    windowList = platform.windowList;
    displays = platform.displays;
    screens = platform.screens;
    statusBar = platform.statusBar;
    quartzEvents = platform.quartzEvents;
    windows = platform.windows;
    return *this;
}

ItemOpener::~ItemOpener() {
    // Neither resumes again (they hold the opener weakly); cancelled, they are freed at the next turn.
    if (operation_) {
        operation_->cancel();
    }
    if (holdTask_) {
        holdTask_->cancel();
    }
    // Their frames are freed without reaching the steps that end their leases, so every lease of the
    // opener's still in force ends here: the icons hide again now rather than when the grant runs out.
    for (const std::weak_ptr<RevealLease>& weak : leases_) {
        if (const std::shared_ptr<RevealLease> lease = weak.lock(); lease && lease->isActive()) {
            lease->end(kOpenerGone);
        }
    }
}

std::shared_ptr<RevealLease> ItemOpener::tracked(std::shared_ptr<RevealLease> lease) const {
    std::erase_if(leases_, [](const std::weak_ptr<RevealLease>& weak) { return weak.expired(); });
    leases_.push_back(lease);
    return lease;
}

std::optional<size_t> ItemOpener::matchingChild(const std::vector<std::optional<std::string>>& identifiers,
                                                const std::optional<std::string>& axIdentifier, int64_t index,
                                                bool isSystemItem) {
    if (isSystemItem) {
        const std::vector<size_t> candidates = systemCandidates(identifiers, axIdentifier);
        return candidates.size() == 1 ? std::optional<size_t>(candidates.front()) : std::nullopt;
    }
    if (axIdentifier) {
        auto it = std::find(identifiers.begin(), identifiers.end(), axIdentifier);
        if (it != identifiers.end()) {
            return static_cast<size_t>(it - identifiers.begin());
        }
    }
    return inRange(index, identifiers.size());
}

std::vector<bool> ItemOpener::selfChildren(const std::vector<std::optional<std::string>>& identifiers,
                                           const std::optional<std::string>& axIdentifier, int64_t index,
                                           bool isSystemItem) {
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

bool ItemOpener::isSystemItem(const MenuBarItem& item) const {
    return env_.systemItemID && env_.systemItemID(item).has_value();
}

std::optional<StatusWindow> ItemOpener::barWindow(uint32_t windowID) const {
    const std::vector<Rect> bars = geometry_.displayBounds();
    for (const StatusWindow& window : StatusWindow::all(*env_.windowList)) {
        if (window.id == windowID) {
            return window.isInMenuBar(bars) ? std::optional<StatusWindow>(window) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool ItemOpener::isInReachableBar(const Rect& frame) const {
    const std::vector<MenuPlacement::Display> displays =
        env_.currentDisplays ? env_.currentDisplays() : std::vector<MenuPlacement::Display>{};
    if (!MenuPlacement::isInAnyBar(frame, displays)) {
        return false;
    }
    // Nothing is drawn in a camera housing's gap, and a click there reaches no icon.
    const Point centre = frame.center();
    for (const ScreenInfo& screen : geometry_.screens()) {
        const std::optional<Rect> cocoaNotch = ScreenGeometry::notchRect(screen);
        if (!cocoaNotch) {
            continue;
        }
        const Rect notch = geometry_.toAX(*cocoaNotch);
        const bool inGap = centre.x >= notch.minX() && centre.x < notch.maxX() &&
                           frame.maxY() > notch.minY() && frame.minY() < notch.maxY();
        if (inGap) {
            return false;
        }
    }
    return true;
}

bool framesNearlyEqual(const Rect& a, const Rect& b) {
    constexpr double limit = ItemOpener::kNearlyEqual;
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
        std::vector<Rect> ordered = frames;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
        const int64_t last = static_cast<int64_t>(ordered.size()) - 1;
        return ordered[static_cast<size_t>(std::clamp<int64_t>(index, 0, last))];
    }
    const Rect* nearest = &frames.front();
    for (const Rect& frame : frames) {
        if (std::abs(frame.midX() - near->midX()) < std::abs(nearest->midX() - near->midX())) {
            nearest = &frame;
        }
    }
    return *nearest;
}

}  // namespace ombrix
