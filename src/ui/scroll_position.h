// Where a scroll view stands, and how it behaves.
//
// A `ScrollPosition` is a request the view follows: `scrollTo(id)` brings the view with that id into
// sight with the least movement (or aligns its leading edge with the viewport's, for a paging scroll
// view), or, given an anchor, puts that point of the view on the same point of the viewport (the centre
// brings the view's middle to the viewport's middle), `scrollTo(offset)` moves the content's top-leading
// corner to that offset. Each request carries a new serial, so asking for the same place again acts again.
// Offsets are clamped to the content.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/geometry.h"
#include "ui/alignment.h"
#include "ui/view_id.h"

namespace ombrix::ui {

class ScrollPosition {
public:
    // Identifies no view and no offset.
    ScrollPosition() = default;

    void scrollTo(ViewId id, std::optional<UnitPoint> anchor = std::nullopt) {
        id_ = std::move(id);
        anchor_ = anchor;
        point_.reset();
        ++serial_;
    }
    void scrollTo(Point offset) {
        point_ = offset;
        id_.reset();
        anchor_.reset();
        ++serial_;
    }

    const std::optional<ViewId>& viewId() const { return id_; }
    const std::optional<UnitPoint>& anchor() const { return anchor_; }
    const std::optional<Point>& point() const { return point_; }
    std::uint64_t serial() const { return serial_; }

    bool operator==(const ScrollPosition&) const = default;

private:
    std::optional<ViewId> id_;
    std::optional<UnitPoint> anchor_;
    std::optional<Point> point_;
    std::uint64_t serial_ = 0;
};

// Whether scroll indicators show: automatic follows the system (overlay scrollers show only while
// scrolling), hidden hides them unless the system insists, never hides them always.
enum class ScrollIndicatorVisibility { automatic, visible, hidden, never };

// How a scroll the person makes comes to rest: anywhere, or on a whole page (the viewport's size).
enum class ScrollTargetBehavior { standard, paging };

}  // namespace ombrix::ui
