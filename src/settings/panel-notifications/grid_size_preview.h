// GridSizePreview: a small drawing of the main panel's layout plan in the Panel tab: one rounded slot per
// visible cell place, filled for the cells the panel would show and outlined for the empty places, a
// scroll bar where the content does not fit, and page dots where it is cut into pages. Drawn at most
// 200 points on its longer side and never above half size; hidden from accessibility.
//
// A plain value; the geometry is worked out by the static functions below, in the drawing's points.
// Main thread, like every view.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "panel/panel_grid_plan.h"
#include "runtime/geometry.h"
#include "ui/view.h"

namespace ombrix {

struct GridSizePreview {
    static constexpr double kMaxSide = 200;
    static constexpr double kMaxScale = 0.5;
    static constexpr double kSpacing = 6;
    static constexpr double kVerticalPadding = 4;
    static constexpr double kBackgroundRadius = 12;
    static constexpr double kBackgroundOpacity = 0.6;
    static constexpr double kGridSlotRadius = 8;
    static constexpr double kListSlotRadius = 6;
    static constexpr double kSlotInset = 0.5;
    static constexpr double kFilledOpacity = 0.55;
    static constexpr double kOutlineOpacity = 0.45;
    static constexpr double kBarThickness = 2.5;
    static constexpr double kBarEdge = 4.5;
    static constexpr double kBarMargin = 2;
    static constexpr double kBarMinimumLength = 4;
    static constexpr double kBarOpacity = 0.35;
    static constexpr double kDotSide = 5;
    static constexpr double kDotSpacing = 5;
    static constexpr int64_t kMaxDots = 10;
    static constexpr double kFirstDotOpacity = 0.85;
    static constexpr double kDotOpacity = 0.35;

    struct Slot {
        Rect frame;
        bool isFilled = false;

        bool operator==(const Slot&) const = default;
    };

    PanelGridPlan plan;

    // What one page of the plan shows, in panel points.
    static Size visibleSize(const PanelGridPlan& plan);
    // The drawing's scale: at most `kMaxSide` on the longer side, at most `kMaxScale`; a side under one
    // point counts as one.
    static double scale(const PanelGridPlan& plan);
    // Every visible place, scaled and inset, filled while its index is below the plan's count.
    static std::vector<Slot> slots(const PanelGridPlan& plan);
    static double slotRadius(const PanelGridPlan& plan);
    // The scroll bar of a plan whose content is larger than what shows along its scroll axis.
    static std::optional<Rect> scrollBar(const PanelGridPlan& plan);
    // The page dots: one per page, at most `kMaxDots`, for a paged plan of two pages or more.
    static int64_t dotCount(const PanelGridPlan& plan);

    ui::View body() const;

    bool operator==(const GridSizePreview&) const = default;
};

}  // namespace ombrix
