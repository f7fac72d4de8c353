#include "sim/sim_popover.h"

#include "sim/sim_model.h"
#include "sim/sim_window.h"

namespace ombrix {

namespace {

// The gap between the anchor rectangle and the popover, where AppKit draws the arrow.
constexpr double kArrowGap = 2;
// The popover's rounded corners.
constexpr double kCornerRadius = 10;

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
        const Rect frame = window_->frame();
        // The popover keeps its top edge where it is.
        window_->setFrame(Rect(frame.minX(), frame.maxY() - size.height, size.width, size.height));
    }
}

void SimPopover::show(const Rect& rect, const std::shared_ptr<Window>& anchorWindow, RectEdge preferredEdge) {
    auto anchor = std::dynamic_pointer_cast<SimWindow>(anchorWindow);
    if (!anchor || !anchor->isVisible()) {
        return;
    }
    anchor_ = anchor;
    // The anchor rectangle on the screen, Cocoa points.
    const Rect anchorFrame = anchor->frame();
    const Rect target = rect.offsetBy(anchorFrame.minX(), anchorFrame.minY());
    const Size size = contentSize_;
    Rect frame;
    switch (preferredEdge) {
        case RectEdge::minY:
            frame = Rect(target.midX() - size.width / 2, target.minY() - kArrowGap - size.height, size.width,
                         size.height);
            break;
        case RectEdge::maxY:
            frame = Rect(target.midX() - size.width / 2, target.maxY() + kArrowGap, size.width, size.height);
            break;
        case RectEdge::minX:
            frame = Rect(target.minX() - kArrowGap - size.width, target.midY() - size.height / 2, size.width,
                         size.height);
            break;
        case RectEdge::maxX:
            frame = Rect(target.maxX() + kArrowGap, target.midY() - size.height / 2, size.width, size.height);
            break;
    }
    window_->setFrame(frame);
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
