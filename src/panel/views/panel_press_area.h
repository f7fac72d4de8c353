// PanelPressArea: a light mouse area laid over the add cell, the list's add row and the add picker's
// rows: it reports hover, press and click and shows a themed tooltip. No drag, no context menu, no
// modifier flags. The first click into the inactive panel counts, and hover shows while another app is
// active. A press released within 5 points of where it began is a click. Right clicks and Control-clicks
// are ignored: a Control-click asks for a menu elsewhere in the panel, so it must not act as a press here.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/geometry.h"
#include "themes/panel_theme_resolved.h"
#include "ui/custom_view.h"
#include "ui/view_representable.h"

namespace ombrix {

struct PanelPressArea final : ui::ViewRepresentable {
    std::optional<std::string> toolTip;
    std::optional<PanelTheme::Content> toolTipAppearance;
    std::function<void(bool)> onHover;
    std::function<void(bool)> onPress;
    std::function<void()> onClick;

    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;
};

class PanelPressNSView final : public ui::CustomView {
public:
    // Released within this distance of the press: a click.
    static constexpr double kClickDistance = 5;

    PanelPressNSView();

    std::function<void(bool)> onHover;
    std::function<void(bool)> onPress;
    std::function<void()> onClick;

    const std::optional<Point>& mouseDownLocation() const { return mouseDownLocation_; }

    bool acceptsFirstMouse(const ui::MouseEvent&) const override { return true; }
    void mouseEntered(const ui::MouseEvent&) override;
    void mouseExited(const ui::MouseEvent&) override;
    void mouseDown(const ui::MouseEvent& event) override;
    void mouseUp(const ui::MouseEvent& event) override;

private:
    std::optional<Point> mouseDownLocation_;
};

}  // namespace ombrix
