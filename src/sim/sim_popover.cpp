#include "sim/sim_popover.h"

#include <algorithm>
#include <optional>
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

// AppKit keeps a popover wholly on its screen: it hangs on the preferred edge when it fits there, else on
// the opposite edge when it fits there, else on whichever of the two has more room; then it slides into the
// screen's visible frame, the arrow still pointing at the anchor. One larger than the visible frame keeps
// its top and leading edges on screen.
Rect placedOnScreen(const Rect& target, Size size, RectEdge preferred, const Rect& visible) {
    const double needed = isVertical(preferred) ? size.height : size.width;
    const RectEdge opposite = oppositeOf(preferred);
    const double room = roomBeside(target, visible, preferred);
    const double roomOpposite = roomBeside(target, visible, opposite);
    const RectEdge edge =
        room < needed && (roomOpposite >= needed || roomOpposite > room) ? opposite : preferred;
    const Rect beside = besideEdge(target, size, edge);
    const double x = std::max(std::min(beside.minX(), visible.maxX() - size.width), visible.minX());
    const double y = std::min(std::max(beside.minY(), visible.minY()), visible.maxY() - size.height);
    return Rect(x, y, size.width, size.height);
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
