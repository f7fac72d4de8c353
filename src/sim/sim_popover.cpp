#include "sim/sim_popover.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "sim/sim_model.h"
#include "sim/sim_screens.h"
#include "sim/sim_window.h"

namespace ombrix {

namespace {

// The gap between the anchor rectangle and the popover, where AppKit draws the arrow.
constexpr double kArrowGap = 2;
// The popover's rounded corners.
constexpr double kCornerRadius = 10;

RectEdge oppositeOf(RectEdge edge) {
    switch (edge) {
        case RectEdge::minX:
            return RectEdge::maxX;
        case RectEdge::minY:
            return RectEdge::maxY;
        case RectEdge::maxX:
            return RectEdge::minX;
        case RectEdge::maxY:
            return RectEdge::minY;
    }
    return edge;
}

bool isVertical(RectEdge edge) {
    return edge == RectEdge::minY || edge == RectEdge::maxY;
}

// The popover on `edge` of `target`, centred on it along that edge.
Rect besideEdge(const Rect& target, Size size, RectEdge edge) {
    switch (edge) {
        case RectEdge::minY:
            return Rect(target.midX() - size.width / 2, target.minY() - kArrowGap - size.height, size.width,
                        size.height);
        case RectEdge::maxY:
            return Rect(target.midX() - size.width / 2, target.maxY() + kArrowGap, size.width, size.height);
        case RectEdge::minX:
            return Rect(target.minX() - kArrowGap - size.width, target.midY() - size.height / 2, size.width,
                        size.height);
        case RectEdge::maxX:
            return Rect(target.maxX() + kArrowGap, target.midY() - size.height / 2, size.width, size.height);
    }
    return Rect();
}

// The room between `target` and the edge of `visible` on `edge`, past the arrow's gap.
double roomBeside(const Rect& target, const Rect& visible, RectEdge edge) {
    switch (edge) {
        case RectEdge::minY:
            return target.minY() - kArrowGap - visible.minY();
        case RectEdge::maxY:
            return visible.maxY() - target.maxY() - kArrowGap;
        case RectEdge::minX:
            return target.minX() - kArrowGap - visible.minX();
        case RectEdge::maxX:
            return visible.maxX() - target.maxX() - kArrowGap;
    }
    return 0;
}

// How far a popover of `size` reaches out from the target on `edge`.
double depthOn(Size size, RectEdge edge) {
    return isVertical(edge) ? size.height : size.width;
}

// Whether the popover fits wholly on screen on `edge` of `target`.
bool fitsOn(const Rect& target, Size size, RectEdge edge, const Rect& visible) {
    const double length = isVertical(edge) ? size.width : size.height;
    const double screenLength = isVertical(edge) ? visible.width() : visible.height();
    return roomBeside(target, visible, edge) >= depthOn(size, edge) && length <= screenLength;
}

// The popover on `edge` of `target`, slid along that edge into `visible` (one longer than the screen keeps
// its top and leading edges on it); it never slides across the target.
Rect slidAlong(const Rect& target, Size size, RectEdge edge, const Rect& visible) {
    const Rect beside = besideEdge(target, size, edge);
    if (isVertical(edge)) {
        const double x = std::max(std::min(beside.minX(), visible.maxX() - size.width), visible.minX());
        return Rect(x, beside.minY(), size.width, size.height);
    }
    const double y = std::min(std::max(beside.minY(), visible.minY()), visible.maxY() - size.height);
    return Rect(beside.minX(), y, size.width, size.height);
}

// AppKit never lets a popover cover its anchor, and keeps it on its screen where it can: it hangs on the
// preferred edge when it fits there, else on the opposite edge, else on the side edge with more room that
// it fits on, and slides along that edge into the screen's visible frame, its arrow still pointing at the
// anchor. One that fits on no edge hangs where its room comes nearest to what it needs and runs off the
// screen's far side.
Rect placedOnScreen(const Rect& target, Size size, RectEdge preferred, const Rect& visible) {
    RectEdge first = isVertical(preferred) ? RectEdge::minX : RectEdge::minY;
    RectEdge second = oppositeOf(first);
    if (roomBeside(target, visible, second) > roomBeside(target, visible, first)) {
        std::swap(first, second);
    }
    const RectEdge order[] = {preferred, oppositeOf(preferred), first, second};
    for (const RectEdge edge : order) {
        if (fitsOn(target, size, edge, visible)) {
            return slidAlong(target, size, edge, visible);
        }
    }
    RectEdge nearest = preferred;
    double bestShare = -std::numeric_limits<double>::infinity();
    for (const RectEdge edge : order) {
        const double share = roomBeside(target, visible, edge) / std::max(depthOn(size, edge), 1.0);
        if (share > bestShare) {
            nearest = edge;
            bestShare = share;
        }
    }
    return slidAlong(target, size, nearest, visible);
}

// The visible frame of the screen that shows most of `target`; none without a screen.
std::optional<Rect> visibleFrameAround(const std::vector<ScreenInfo>& screens, const Rect& target) {
    std::optional<Rect> best;
    double bestArea = -1;
    for (const ScreenInfo& screen : screens) {
        const double width =
            std::min(target.maxX(), screen.frame.maxX()) - std::max(target.minX(), screen.frame.minX());
        const double height =
            std::min(target.maxY(), screen.frame.maxY()) - std::max(target.minY(), screen.frame.minY());
        const double area = std::max(0.0, width) * std::max(0.0, height);
        if (area > bestArea) {
            best = screen.visibleFrame;
            bestArea = area;
        }
    }
    return best;
}

}  // namespace

SimPopover::SimPopover(std::shared_ptr<SimModel> model, std::shared_ptr<SimWindow> window)
    : model_(std::move(model)), window_(std::move(window)) {
    window_->setCanBecomeKey(true);
    // AppKit draws the popover's own background, the popover material with rounded corners, behind
    // whatever content it shows.
    WindowMaterial material;
    material.kind = WindowMaterial::Kind::visualEffect;
    material.visualEffectMaterial = WindowMaterial::kPopoverMaterial;
    material.cornerRadius = kCornerRadius;
    window_->setMaterial(material);
}

SimPopover::~SimPopover() {
    SimModel::Transaction tx(*model_);
    if (auto* w = model_->ownWindows.windowLocked(window_->id()); w && w->closeRequest) {
        w->closeRequest->active = false;
    }
}

void SimPopover::setBehavior(PopoverBehavior behavior) {
    behavior_ = behavior;
    SimModel::Transaction tx(*model_);
    if (auto* w = model_->ownWindows.windowLocked(window_->id())) {
        w->popoverBehavior = behavior;
    }
}

void SimPopover::setContentSize(Size size) {
    contentSize_ = size;
    if (isShown()) {
        // A popover that grows or shrinks while shown is placed anew beside its anchor, still on screen.
        if (auto anchor = std::dynamic_pointer_cast<SimWindow>(anchor_.lock())) {
            window_->setFrame(placedFrame(*anchor));
        }
    }
}

Rect SimPopover::placedFrame(const SimWindow& anchor) const {
    // The anchor rectangle on the screen, Cocoa points.
    const Rect anchorFrame = anchor.frame();
    const Rect target = anchorRect_.offsetBy(anchorFrame.minX(), anchorFrame.minY());
    const std::optional<Rect> visible = visibleFrameAround(SimScreens(model_).screens(), target);
    return visible ? placedOnScreen(target, contentSize_, preferredEdge_, *visible)
                   : besideEdge(target, contentSize_, preferredEdge_);
}

void SimPopover::show(const Rect& rect, const std::shared_ptr<Window>& anchorWindow, RectEdge preferredEdge) {
    auto anchor = std::dynamic_pointer_cast<SimWindow>(anchorWindow);
    if (!anchor || !anchor->isVisible()) {
        return;
    }
    anchor_ = anchor;
    anchorRect_ = rect;
    preferredEdge_ = preferredEdge;
    window_->setFrame(placedFrame(*anchor));
    window_->setLevel(anchor->level() + 1);
    std::weak_ptr<SimPopover> weak = weak_from_this();
    {
        SimModel::Transaction tx(*model_);
        if (auto* w = model_->ownWindows.windowLocked(window_->id())) {
            w->popoverAnchor = anchor->id();
            w->popoverBehavior = behavior_;
            if (w->closeRequest) {
                w->closeRequest->active = false;
            }
            w->closeRequest = std::make_shared<SimHandler<std::function<void()>>>([weak] {
                if (auto popover = weak.lock()) {
                    popover->performClose();
                }
            });
        }
    }
    anchor->addChildWindow(window_);
    window_->makeKeyAndOrderFront();
}

void SimPopover::setPositioningRect(const Rect& rect) {
    anchorRect_ = rect;
    if (!isShown()) {
        return;
    }
    // A popover whose anchor moved in its window hangs from it where it is now.
    if (auto anchor = std::dynamic_pointer_cast<SimWindow>(anchor_.lock())) {
        window_->setFrame(placedFrame(*anchor));
    }
}

bool SimPopover::isShown() const {
    return window_->isVisible();
}

void SimPopover::performClose() {
    if (!isShown()) {
        return;
    }
    std::shared_ptr<PopoverDelegate> delegate = delegate_.lock();
    if (delegate && !delegate->popoverShouldClose(*this)) {
        return;
    }
    if (delegate) {
        delegate->popoverWillClose(*this);
    }
    close();
    if (delegate) {
        delegate->popoverDidClose(*this);
    }
}

void SimPopover::close() {
    const std::shared_ptr<SimWindow> anchor = std::dynamic_pointer_cast<SimWindow>(anchor_.lock());
    if (anchor) {
        anchor->removeChildWindow(window_);
    }
    SimModel::Transaction tx(*model_);
    const bool hadKeyboard = model_->ownWindows.key == window_->id();
    model_->ownWindows.hideLocked(window_->id());
    // A popover that had the keyboard gives it back to the window it hangs from, as AppKit does, so a
    // shortcut after the popover closed (⌘W, say) reaches that window.
    if (hadKeyboard && anchor) {
        model_->ownWindows.makeKeyLocked(anchor->id());
    }
}

std::shared_ptr<Window> SimPopover::contentWindow() const {
    return window_;
}

}  // namespace ombrix
