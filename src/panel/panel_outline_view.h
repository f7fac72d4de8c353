// PanelOutlineView: the panel's hairline border, drawn over everything else in the panel: a 1 pt line
// just inside the panel's rounded edge in the system's separator colour, shown only while the theme asks
// for it (reduced transparency or increased contrast, where the panel's edge would otherwise be lost
// against what lies behind it).
//
// Main thread. Owned by the panel window for the life of the program. It never takes a click: presses go
// through the line to the content below. Hidden until the panel shows it; it redraws only when its
// visibility or colour changes.
#pragma once

#include "render/canvas.h"
#include "render/color.h"
#include "runtime/geometry.h"
#include "ui/custom_view.h"

namespace ombrix {

class PanelOutlineView final : public ui::CustomView {
public:
    static constexpr double kLineWidth = 1;

    // `cornerRadius`: the panel's corners, continuous as the panel's container rounds them.
    explicit PanelOutlineView(double cornerRadius);

    bool isHidden() const { return isHidden_; }
    void setHidden(bool hidden);
    // The separator colour as the panel's appearance and contrast resolve it.
    const render::Color& borderColor() const { return borderColor_; }
    void setBorderColor(const render::Color& color);

    bool isFlipped() const override { return true; }
    bool hitTest(Point point) const override;
    void draw(render::Canvas& canvas, const Rect& bounds) override;

private:
    const double cornerRadius_;
    bool isHidden_ = true;
    render::Color borderColor_;
};

}  // namespace ombrix
