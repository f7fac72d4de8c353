// NotificationRevealer: the proxies below macOS 27, pictures of shown apps' icons beside the chevron.
#include <algorithm>

#include "notifications/notification_revealer.h"
#include "platform/screens.h"
#include "platform/windows.h"
#include "runtime/runtime.h"

namespace ombrix {

void NotificationRevealer::updateProxies() {
    if (flags_.usesRestrictionService()) {
        return;
    }
    std::vector<std::shared_ptr<Showing>> shown;
    for (const auto& [key, showing] : showings_) {
        if (showing->didStart && !showing->isFinished && !showing->clicked && showing->proxyPicture) {
            shown.push_back(showing);
        }
    }
    // By request, so a proxy keeps its place when a later request begins first.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a->requestedAt < b->requestedAt; });
    std::vector<RevealProxy> proxies;
    proxies.reserve(shown.size());
    for (const std::shared_ptr<Showing>& showing : shown) {
        RevealProxy proxy;
        proxy.key = showing->key;
        proxy.image = showing->proxyPicture->image;
        proxy.isTemplate = showing->proxyPicture->isTemplate;
        proxy.barTone = showing->proxyPicture->barTone;
        proxy.width = showing->proxyWidth;
        proxy.onClick = [weak = weak_from_this(), weakShowing = std::weak_ptr<Showing>(showing)] {
            auto self = weak.lock();
            auto clicked = weakShowing.lock();
            if (self && clicked) {
                self->proxyClicked(clicked);
            }
        };
        proxies.push_back(std::move(proxy));
    }
    // An empty list too: it takes the last proxy away.
    if (const std::shared_ptr<RevealProxyHost> chevron = host()) {
        chevron->setProxies(std::move(proxies));
    }
}

double NotificationRevealer::firstScreenHeight() const {
    if (!services_.screens) {
        return 0;
    }
    const std::vector<ScreenInfo> screens = services_.screens->screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

Point NotificationRevealer::pointerLocation() const {
    return services_.windows ? services_.windows->mouseLocation() : Point{};
}

// Returns nothing when the showing was clicked, there is no host, or the host has no frame or only
// an empty one for this key. On success it stores the frame flipped by the first screen's height
// in `iconFrame` for `pointerIsNearProxy`, and returns the unflipped frame.
std::optional<Rect> NotificationRevealer::proxyFrame(Showing& showing) {
    const std::shared_ptr<RevealProxyHost> chevron = host();
    if (showing.clicked || !chevron) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = chevron->proxyScreenFrame(showing.key);
    if (!frame || frame->isEmpty()) {
        return std::nullopt;
    }
    showing.iconFrame = flippedRect(*frame, firstScreenHeight());
    return frame;
}

// Judges once, at least `kRoomCheckAfter` seconds after the proxy was first drawn, whether bar
// windows seen before the proxy have left. A passing read or a busy bar sets `roomChecked`, so
// every later call returns false at once. True comes only from a second read that finds a window
// missing.
bool NotificationRevealer::roomIsTaken(Showing& showing) {
    if (showing.roomChecked || !showing.drawnAt) {
        return false;
    }
    if (toSeconds(Runtime::current().clock().now() - *showing.drawnAt) < kRoomCheckAfter) {
        return false;
    }
    // An unset service function counts as false.
    const auto holds = [](const std::function<bool()>& fact) { return fact && fact(); };
    // The bar moves for other reasons meanwhile: the check would blame the proxy for it.
    if (holds(services_.isPanelOpen) || holds(services_.isOpenerBusy) || holds(services_.isHidingApplying) ||
        (services_.hidingState && services_.hidingState().kind == HidingController::State::Kind::applying)) {
        showing.roomChecked = true;
        return false;
    }
    const BarContext context = services_.barContext ? services_.barContext() : BarContext{};
    const std::set<uint32_t> now = services_.reads
                                       ? services_.reads->barWindowIDs(context.ownFrames(), context.notches)
                                       : std::set<uint32_t>{};
    if (showing.isFinished) {
        return false;
    }
    // Both sets are sorted, as `std::includes` requires. With `visibleBefore` {3, 7}, a read of
    // {3, 5, 7} passes and settles the check, while {3, 5} lacks 7 and counts one displaced read.
    if (std::includes(now.begin(), now.end(), showing.visibleBefore.begin(), showing.visibleBefore.end())) {
        showing.roomChecked = true;
        return false;
    }
    // One read may catch the bar in the middle of a change; a second one is proof.
    ++showing.displacedReads;
    return showing.displacedReads >= 2;
}

// Nearness comes from the host's live frame, grown by `kProxyFrameSlack` on every side through the
// negative inset. When the host has no frame, it falls back to the stored `iconFrame` zone.
// `hasAppMenu` is set only after a click, while the opener is busy.
HoldInputs NotificationRevealer::proxyHoldInputs(const Showing& showing, double now) const {
    const auto holds = [](const std::function<bool()>& fact) { return fact && fact(); };
    const std::shared_ptr<RevealProxyHost> chevron = host();
    const std::optional<Rect> frame = chevron ? chevron->proxyScreenFrame(showing.key) : std::nullopt;
    const bool pointerNear =
        frame && !frame->isNull()
            ? frame->insetBy(-kProxyFrameSlack, -kProxyFrameSlack).contains(pointerLocation())
            : pointerIsNearProxy(showing);
    HoldInputs inputs = commonHoldInputs(showing, now, pointerNear);
    inputs.hasAppMenu = showing.clicked && holds(services_.isOpenerBusy);
    return inputs;
}

// Anywhere in the menu bar counts as near. Otherwise the zone spans the stored icon plus
// `kProxyNearLeft` to its left, `kProxyNearRight` to its right and `kNearBelow` under it. In the
// flipped space y grows downward, so the added height extends below the icon.
bool NotificationRevealer::pointerIsNearProxy(const Showing& showing) const {
    const Point pointer = pointerLocation();
    if (services_.geometry && services_.geometry->isInMenuBar(pointer)) {
        return true;
    }
    if (!showing.iconFrame) {
        return false;
    }
    // A person reaching for the proxy comes from below it, mostly from the left where the menus are.
    const Rect& icon = *showing.iconFrame;
    const Rect near(icon.minX() - kProxyNearLeft, icon.minY(),
                    icon.width() + kProxyNearLeft + kProxyNearRight, icon.height() + kNearBelow);
    // The pointer is flipped into the same space as `iconFrame`. With a first screen 1000 high, a
    // pointer at y 990 becomes y 10.
    const Point flipped{pointer.x, firstScreenHeight() - pointer.y};
    return near.contains(flipped);
}

// Only the first screen containing the frame's center is tried. The strip is the top `height` of
// that screen: for a screen spanning y 0 to 1000 with a 24-point bar, it covers y 976 to 1000.
// When no geometry shows room, the bar read decides.
Task<bool> NotificationRevealer::proxyHasRoom(Rect frame) {
    const std::shared_ptr<RevealerBarReads> reads = services_.reads;
    if (services_.screens && services_.geometry) {
        for (const ScreenInfo& screen : services_.screens->screens()) {
            if (!screen.frame.contains(frame.center())) {
                continue;
            }
            const double height = services_.geometry->menuBarHeight(screen);
            const Rect strip(screen.frame.minX(), screen.frame.maxY() - height, screen.frame.width(), height);
            std::vector<Rect> notches;
            if (std::optional<Rect> notch = ScreenGeometry::notchRect(screen)) {
                notches.push_back(*notch);
            }
            if (hasRoom(frame, strip, notches)) {
                co_return true;
            }
            break;
        }
    }
    // Without bar reads nothing can disprove room, so room is reported and the watch does not
    // count a pass without it.
    if (!reads) {
        co_return true;
    }
    // No room is reported only while the bar with the chevron is drawn: a hidden bar hides the proxy too.
    const BarContext context = services_.barContext ? services_.barContext() : BarContext{};
    const Point chevron = context.chevron ? context.chevron->center() : Point{0, 0};
    co_return !(co_await reads->barIsDrawn(chevron));
}

// Ignores a finished showing, a repeat click and a showing with no items. `clicked` is set before
// `updateProxies`, so this proxy drops out of the host's list. The first item is then opened in a
// spawned task.
void NotificationRevealer::proxyClicked(const std::shared_ptr<Showing>& showing) {
    if (showing->isFinished || showing->clicked || showing->items.empty()) {
        return;
    }
    showing->clicked = true;
    updateProxies();
    ++counts_.clicked;
    spawn(openClickedItem(weak_from_this(), showing, showing->items.front()));
}

Task<void> NotificationRevealer::openClickedItem(std::weak_ptr<NotificationRevealer> weak,
                                                 std::weak_ptr<Showing> weakShowing, MenuBarItem item) {
    // `self` lives only inside the `if`, so the revealer is not held while `open` runs.
    std::function<Task<void>(MenuBarItem)> open;
    if (auto self = weak.lock()) {
        open = self->services_.openItem;
    } else {
        co_return;
    }
    if (open) {
        co_await open(std::move(item));
    }
    // The item's menu holds the showing; once the opener is done with it, the showing's time is over.
    while (true) {
        auto self = weak.lock();
        auto showing = weakShowing.lock();
        if (!self || !showing || showing->isFinished) {
            co_return;
        }
        // A missing busy check counts as not busy, which ends the showing on the first pass.
        if (!self->services_.isOpenerBusy || !self->services_.isOpenerBusy()) {
            co_await self->end(std::move(showing), kTimeIsOver);
            co_return;
        }
        // Dropped before sleeping so the wait keeps neither the revealer nor the showing alive. If
        // either is gone at the next lock, the loop stops.
        self.reset();
        showing.reset();
        (void)co_await sleepFor(kPoll);
    }
}

}  // namespace ombrix
