// Internal to the view layer: the two common shapes of element, a modifier around one content view and
// a transparent element whose children belong to its parent's layout.
#pragma once

#include <vector>

#include "ui/detail/child_view.h"
#include "ui/detail/element.h"

namespace ombrix::ui::detail {

// An element that holds one content view; layout and drawing pass through to it.
class ModifierElement : public Element {
public:
    explicit ModifierElement(View content) : content_(std::move(content)) {}
    void children(std::vector<ChildView>& out) const override;
    const View& content() const { return content_; }

protected:
    View content_;
};

// An element whose children take part in the layout of its parent as if they were the parent's own.
// Laid out on its own (at the root, or as a modifier's content), several children stack vertically.
class TransparentElement : public Element {
public:
    bool isTransparent() const override { return true; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override;
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override;
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override;
    double layoutPriority(const Node& node) const override;
};

}  // namespace ombrix::ui::detail
