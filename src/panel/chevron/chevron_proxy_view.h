// ChevronProxyView: the proxy pictures inside the chevron's button, at its leading side, laid out from
// the symbol leftwards; a click on a live one runs its action.
//
// Main thread. Only live proxies (still requested by the revealer) are drawn and clickable; a layout
// change waits for the chevron's length, so a proxy the revealer dropped vanishes at once while its
// room stays until then. A press counts only when released over the same live proxy.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "panel/chevron/chevron_proxy.h"
#include "platform/status_bar.h"
#include "ui/custom_view.h"

namespace ombrix {

class ChevronOverlayHost;

class ChevronProxyView : public ui::CustomView {
public:
    // The backing behind a picture made for the other bar.
    static constexpr double kBackingRadius = 4;
    static constexpr double kBackingOutset = 2;

    const std::vector<ChevronProxy>& proxies() const { return proxies_; }
    const std::set<std::string>& live() const { return live_; }
    std::optional<size_t> pressed() const { return pressed_; }
    bool isHidden() const { return proxies_.empty(); }

    // Takes a new list and lays it out.
    void setProxies(std::vector<ChevronProxy> proxies);
    // Updates the pictures of the proxies laid out, without changing the layout.
    void refreshProxies(const std::vector<ChevronProxy>& proxies);
    // The frames of all proxies in the view's bounds.
    std::vector<Rect> proxyFrames(const Rect& bounds) const;
    // The live proxy under a point of the view.
    std::optional<size_t> proxyIndex(Point point, const Rect& bounds) const;
    // The live proxy under a screen point (Cocoa), given the button's window frame.
    std::optional<ChevronProxy> proxy(Point screenPoint, const std::optional<Rect>& windowFrame) const;

    void setButton(StatusBarButton* button) { button_ = button; }
    void setHost(std::weak_ptr<ChevronOverlayHost> host) { host_ = std::move(host); }
    void markNeedsDisplay();
    Rect viewBounds() const;

    void draw(render::Canvas& canvas, const Rect& bounds) override;
    bool hitTest(Point point) const override;
    bool acceptsFirstMouse(const ui::MouseEvent& /*event*/) const override { return true; }
    void mouseDown(const ui::MouseEvent& event) override;
    void mouseUp(const ui::MouseEvent& event) override;

private:
    double leadingEdge(const Rect& bounds) const;
    std::vector<double> widths() const;
    void updatePresses();

    std::vector<ChevronProxy> proxies_;
    std::set<std::string> live_;
    std::optional<size_t> pressed_;
    StatusBarButton* button_ = nullptr;
    std::weak_ptr<ChevronOverlayHost> host_;
};

}  // namespace ombrix
