// A layout of the system's own: how a container sizes itself and places its children, written against
// the proposal-and-response model.
//
//   struct PageLayout : ui::Layout {
//       Size sizeThatFits(ui::ProposedSize proposal, ui::LayoutSubviews subviews) const override;
//       void placeSubviews(const Rect& bounds, ui::ProposedSize proposal, ui::LayoutSubviews subviews)
//           const override;
//   };
//   ui::customLayout(std::make_shared<PageLayout>(...), {cellA, cellB})
//
// `placeSubviews` gives each subview its place; a subview it does not place goes to the centre of the
// bounds at its ideal size. A layout is shared between renders and must not change; a container whose
// layout is replaced by one that `equals` it keeps its picture.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "ui/alignment.h"
#include "ui/proposed_size.h"

namespace ombrix::ui {

namespace detail {
class Node;
class LayoutEngine;
struct SubviewPlacement {
    bool placed = false;
    Point origin;
    ProposedSize proposal;
};
}  // namespace detail

class LayoutSubview {
public:
    LayoutSubview(detail::Node& node, detail::LayoutEngine& engine,
                  std::vector<detail::SubviewPlacement>* placements, std::size_t index)
        : node_(&node), engine_(&engine), placements_(placements), index_(index) {}

    Size sizeThatFits(ProposedSize proposal) const;
    // Puts the subview's `anchor` point at `position`, at the size it chooses for `proposal`.
    void place(Point position, UnitPoint anchor = UnitPoint::topLeading(), ProposedSize proposal = {}) const;
    double priority() const;

private:
    detail::Node* node_;
    detail::LayoutEngine* engine_;
    std::vector<detail::SubviewPlacement>* placements_;
    std::size_t index_;
};

using LayoutSubviews = std::span<const LayoutSubview>;

class Layout {
public:
    virtual ~Layout() = default;
    virtual Size sizeThatFits(ProposedSize proposal, LayoutSubviews subviews) const = 0;
    virtual void placeSubviews(const Rect& bounds, ProposedSize proposal, LayoutSubviews subviews) const = 0;
    virtual bool equals(const Layout& other) const { return this == &other; }
};

}  // namespace ombrix::ui
