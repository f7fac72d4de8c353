// A popover on the simulated Mac (see platform/popover.h): a borderless, non-activating window of the
// program hung from its anchor's window as a child. Main thread.
#pragma once

#include <memory>

#include "platform/popover.h"
#include "runtime/geometry.h"

namespace ombrix {

class SimModel;
class SimWindow;

class SimPopover final : public Popover, public std::enable_shared_from_this<SimPopover> {
public:
    SimPopover(std::shared_ptr<SimModel> model, std::shared_ptr<SimWindow> window);
    ~SimPopover() override;
    SimPopover(const SimPopover&) = delete;
    SimPopover& operator=(const SimPopover&) = delete;

    PopoverBehavior behavior() const override { return behavior_; }
    void setBehavior(PopoverBehavior behavior) override;
    Size contentSize() const override { return contentSize_; }
    void setContentSize(Size size) override;
    void setDelegate(std::weak_ptr<PopoverDelegate> delegate) override { delegate_ = std::move(delegate); }
    void show(const Rect& rect, const std::shared_ptr<Window>& anchorWindow, RectEdge preferredEdge) override;
    bool isShown() const override;
    void setPositioningRect(const Rect& rect) override;
    void performClose() override;
    void close() override;
    std::shared_ptr<Window> contentWindow() const override;

private:
    // Where the content window hangs beside the anchor rectangle of `anchor`, on screen.
    Rect placedFrame(const SimWindow& anchor) const;

    std::shared_ptr<SimModel> model_;
    std::shared_ptr<SimWindow> window_;
    std::weak_ptr<Window> anchor_;
    // The rectangle shown against, in the anchor window's points, and the edge asked for.
    Rect anchorRect_;
    RectEdge preferredEdge_ = RectEdge::minY;
    PopoverBehavior behavior_ = PopoverBehavior::applicationDefined;
    Size contentSize_{};
    std::weak_ptr<PopoverDelegate> delegate_;
};

}  // namespace ombrix
