// WindowScreenReader: a view that tells which screen its window is on: on the turn of the main loop after
// it comes into a window, and every time that window changes screens. Leaving a window reports nothing.
// It draws nothing and never takes the mouse.
//
// Main thread, as every view. The handler is replaced by every render of the view, so it may capture
// what the current render holds.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/displays.h"
#include "ui/custom_view.h"
#include "ui/view_representable.h"

namespace ombrix {

class WindowScreenReader : public ui::ViewRepresentable {
public:
    using OnChange = std::function<void(std::optional<DisplayID>)>;

    // The platform view: observes its window's screen changes while it is in one.
    class ScreenView final : public ui::CustomView, public std::enable_shared_from_this<ScreenView> {
    public:
        void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }
        void viewDidMoveToWindow() override;
        bool hitTest(Point /*point*/) const override { return false; }

    private:
        void report();

        OnChange onChange_;
        Subscription observer_;
    };

    explicit WindowScreenReader(OnChange onChange) : onChange_(std::move(onChange)) {}

    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;

private:
    OnChange onChange_;
};

}  // namespace ombrix
