// Frames, fixed size, layout priority, padding, offset and aspect ratio: modifiers that change how
// their content is proposed and placed, and draw nothing of their own.
#include <algorithm>
#include <cmath>

#include "ui/detail/elements.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/property_format.h"

namespace ombrix::ui::detail {

namespace {

class LayoutModifier : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    // Reports that it draws the same as any other element it is compared with, since none of these
    // modifiers draws anything of its own.
    bool drawsSameAs(const Element&) const override { return true; }
};

// A frame: it offers its content a proposal of its own, takes a size of its own, and aligns the
// content in it.
class FrameElement : public LayoutModifier {
public:
    // Subclasses supply only `contentProposal` and `frameSize`. Sizing, placing and baselines all
    // go through those two, so the content is offered the same proposal in each of them.
    FrameElement(View content, Alignment alignment)
        : LayoutModifier(std::move(content)), alignment_(alignment) {}

    std::string name() const override { return "Frame"; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        const Size size =
            content != nullptr ? engine.sizeThatFits(*content, contentProposal(proposal)) : Size{};
        return frameSize(proposal, size);
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            // Uses the same `contentProposal` as `sizeThatFits`, so the content chooses the size
            // the frame measured, and the engine then aligns it within `bounds`.
            engine.placeAligned(*content, bounds, alignment_, contentProposal(proposal));
        }
    }
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        if (content == nullptr) {
            return std::nullopt;
        }
        // Rebuilds the layout from the frame's own size: it measures the content, finds where
        // alignment puts it, and adds that offset to the content's baseline. Content aligned 40
        // points down with a baseline of 15 gives 55.
        const Size contentSize = engine.sizeThatFits(*content, contentProposal(ProposedSize(size)));
        const Point origin = engine.alignedOrigin(Rect(Point{}, size), contentSize, alignment_);
        const std::optional<double> baseline = engine.baseline(*content, contentSize, first);
        return baseline ? std::optional<double>(origin.y + *baseline) : std::nullopt;
    }

protected:
    virtual ProposedSize contentProposal(ProposedSize proposal) const = 0;
    virtual Size frameSize(ProposedSize proposal, Size content) const = 0;

private:
    Alignment alignment_;
};

class FixedFrameElement final : public FrameElement {
public:
    FixedFrameElement(View content, std::optional<double> width, std::optional<double> height,
                      Alignment alignment)
        : FrameElement(std::move(content), alignment), width_(width), height_(height) {}

    void describe(const Node&, PropertyList& out) const override {
        out.add("width", formatProperty(width_));
        out.add("height", formatProperty(height_));
    }

private:
    ProposedSize contentProposal(ProposedSize proposal) const override {
        // A set dimension replaces the parent's proposal, and an unset one passes it through, even
        // when it is absent. With width 100 and a proposal of (300, 50), the content is offered
        // (100, 50).
        return ProposedSize(width_ ? width_ : proposal.width, height_ ? height_ : proposal.height);
    }
    Size frameSize(ProposedSize, Size content) const override {
        // A set dimension wins whatever the content chose, and an unset one takes the content's
        // choice. Content of 80 by 30 in a frame of width 100 gives 100 by 30.
        return Size{width_.value_or(content.width), height_.value_or(content.height)};
    }

    std::optional<double> width_;
    std::optional<double> height_;
};

// One dimension of a flexible frame.
struct FlexLimits {
    std::optional<double> minimum;
    std::optional<double> ideal;
    std::optional<double> maximum;

    // Applies the minimum first and the maximum second, so if the minimum exceeds the maximum, the
    // maximum wins. With minimum 50 and maximum 30, clamp(10) goes to 50 and then to 30.
    double clamp(double value) const {
        if (minimum) {
            value = std::max(value, *minimum);
        }
        if (maximum) {
            value = std::min(value, *maximum);
        }
        return value;
    }
    // What the content is offered: the proposal within the limits, or the ideal when there is none.
    std::optional<double> contentProposal(std::optional<double> proposed) const {
        if (proposed) {
            return clamp(*proposed);
        }
        // With neither a proposal nor an ideal, the content is offered nothing in this dimension
        // either, and picks its own ideal size.
        return ideal ? std::optional<double>(clamp(*ideal)) : std::nullopt;
    }
    // The frame's own size from the proposal and the content's choice.
    double size(std::optional<double> proposed, double content) const {
        // When the parent proposes nothing but an ideal is set, the frame takes the clamped ideal
        // and ignores the content's size.
        if (!proposed && ideal) {
            return clamp(*ideal);
        }
        double result = content;
        if (minimum) {
            // A minimum lets the frame shrink to the proposal but not below the minimum. With
            // minimum 50 and proposal 200, content 30 gives 50 and content 300 gives 200. With no
            // proposal, the content's size is kept and then floored at the minimum.
            result = std::max(*minimum, std::min(result, proposed.value_or(result)));
        }
        if (maximum) {
            // A maximum lets the frame grow to the proposal but not past the maximum. With maximum
            // 400 and proposal 200, content 30 gives 200. With no limit in a dimension, the frame
            // takes the content's size.
            result = std::min(*maximum, std::max(result, proposed.value_or(result)));
        }
        return result;
    }
};

class FlexFrameElement final : public FrameElement {
public:
    // Keeps the full `limits_` only for `describe` and splits them into one `FlexLimits` per axis,
    // which are then handled independently.
    FlexFrameElement(View content, const FrameLimits& limits, Alignment alignment)
        : FrameElement(std::move(content), alignment),
          limits_(limits),
          horizontal_{limits.minWidth, limits.idealWidth, limits.maxWidth},
          vertical_{limits.minHeight, limits.idealHeight, limits.maxHeight} {}

    void describe(const Node&, PropertyList& out) const override {
        out.add("minWidth", formatProperty(limits_.minWidth));
        out.add("idealWidth", formatProperty(limits_.idealWidth));
        out.add("maxWidth", formatProperty(limits_.maxWidth));
        out.add("minHeight", formatProperty(limits_.minHeight));
        out.add("idealHeight", formatProperty(limits_.idealHeight));
        out.add("maxHeight", formatProperty(limits_.maxHeight));
    }

private:
    ProposedSize contentProposal(ProposedSize proposal) const override {
        return ProposedSize(horizontal_.contentProposal(proposal.width),
                            vertical_.contentProposal(proposal.height));
    }
    Size frameSize(ProposedSize proposal, Size content) const override {
        return Size{horizontal_.size(proposal.width, content.width),
                    vertical_.size(proposal.height, content.height)};
    }

    FrameLimits limits_;
    FlexLimits horizontal_;
    FlexLimits vertical_;
};

class FixedSizeElement final : public LayoutModifier {
public:
    FixedSizeElement(View content, bool horizontal, bool vertical)
        : LayoutModifier(std::move(content)), horizontal_(horizontal), vertical_(vertical) {}

    std::string name() const override { return "FixedSize"; }
    // The node's size is exactly the content's size under the altered proposal.
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        return content != nullptr ? engine.sizeThatFits(*content, contentProposal(proposal)) : Size{};
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            // Places the content at the node's origin with no alignment, offering it the same
            // altered proposal used in sizing.
            engine.place(*content, bounds.origin, contentProposal(proposal));
        }
    }

private:
    ProposedSize contentProposal(ProposedSize proposal) const {
        // A fixed axis gets no proposal, so the content takes its ideal size there whatever the
        // parent offers. With horizontal fixed, a proposal of (100, 50) becomes (absent, 50).
        return ProposedSize(horizontal_ ? std::nullopt : proposal.width,
                            vertical_ ? std::nullopt : proposal.height);
    }

    bool horizontal_;
    bool vertical_;
};

class PriorityElement final : public LayoutModifier {
public:
    PriorityElement(View content, double priority)
        : LayoutModifier(std::move(content)), priority_(priority) {}
    std::string name() const override { return "LayoutPriority"; }
    // Only the priority is overridden; sizing and placing are left to `ModifierElement`.
    double layoutPriority(const Node&) const override { return priority_; }

private:
    double priority_;
};

// Shrinks a proposed dimension by the insets, never below zero, and leaves an absent proposal
// absent. A proposal of 30 with insets totalling 40 becomes 0.
std::optional<double> less(std::optional<double> value, double amount) {
    return value ? std::optional<double>(std::max(0.0, *value - amount)) : std::nullopt;
}

class PaddingElement final : public LayoutModifier {
public:
    PaddingElement(View content, const EdgeInsets& insets)
        : LayoutModifier(std::move(content)), insets_(insets) {}

    std::string name() const override { return "Padding"; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        const Size size =
            content != nullptr ? engine.sizeThatFits(*content, contentProposal(proposal)) : Size{};
        // Adds the inset totals to the content's size, floored at zero so that negative insets
        // larger than the content cannot give a negative size. Content 10 wide with a horizontal
        // total of -20 gives 0.
        return Size{std::max(0.0, size.width + insets_.horizontal()),
                    std::max(0.0, size.height + insets_.vertical())};
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            // Only the leading and top insets move the content; the trailing and bottom insets
            // affect only the size.
            engine.place(*content, Point{bounds.minX() + insets_.leading, bounds.minY() + insets_.top},
                         contentProposal(proposal));
        }
    }
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        if (content == nullptr) {
            return std::nullopt;
        }
        // Measures the content inside the padding's own size and shifts its baseline down by the
        // top inset.
        const Size contentSize = engine.sizeThatFits(*content, contentProposal(ProposedSize(size)));
        const std::optional<double> baseline = engine.baseline(*content, contentSize, first);
        return baseline ? std::optional<double>(*baseline + insets_.top) : std::nullopt;
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("top", formatProperty(insets_.top));
        out.add("leading", formatProperty(insets_.leading));
        out.add("bottom", formatProperty(insets_.bottom));
        out.add("trailing", formatProperty(insets_.trailing));
    }

private:
    ProposedSize contentProposal(ProposedSize proposal) const {
        return ProposedSize(less(proposal.width, insets_.horizontal()),
                            less(proposal.height, insets_.vertical()));
    }

    EdgeInsets insets_;
};

class OffsetElement final : public LayoutModifier {
public:
    OffsetElement(View content, double x, double y) : LayoutModifier(std::move(content)), x_(x), y_(y) {}

    std::string name() const override { return "Offset"; }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            // The proposal passes through unchanged and only the origin moves, so the offset
            // changes no size computed here.
            engine.place(*content, Point{bounds.minX() + x_, bounds.minY() + y_}, proposal);
        }
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("x", formatProperty(x_));
        out.add("y", formatProperty(y_));
    }

private:
    double x_;
    double y_;
};

class AspectRatioElement final : public LayoutModifier {
public:
    AspectRatioElement(View content, std::optional<double> ratio, ContentMode mode)
        : LayoutModifier(std::move(content)), ratio_(ratio), mode_(mode) {}

    std::string name() const override { return "AspectRatio"; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        return content != nullptr ? engine.sizeThatFits(*content, contentProposal(*content, proposal, engine))
                                  : Size{};
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            engine.place(*content, bounds.origin, contentProposal(*content, proposal, engine));
        }
    }

private:
    ProposedSize contentProposal(Node& content, ProposedSize proposal, LayoutEngine& engine) const {
        // The ratio is the given one, or else the content's ideal width over its ideal height. A
        // zero ideal height falls back to 1.
        double ratio = ratio_.value_or(0);
        if (!ratio_) {
            const Size ideal = engine.sizeThatFits(content, ProposedSize());
            ratio = ideal.height > 0 ? ideal.width / ideal.height : 1;
        }
        // Written as `!(ratio > 0)` so that NaN, zero and negative ratios are all caught, along
        // with infinite ones, and replaced by 1.
        if (!(ratio > 0) || !std::isfinite(ratio)) {
            ratio = 1;
        }
        auto usable = [](std::optional<double> value) {
            // Infinite proposals count as absent, so they never get multiplied or divided by the
            // ratio.
            return value && std::isfinite(*value) ? value : std::nullopt;
        };
        const std::optional<double> width = usable(proposal.width);
        const std::optional<double> height = usable(proposal.height);
        if (width && height) {
            // `wider` means the proposal is wider than the ratio. `fit` then sizes by height so
            // the result stays inside the proposal, and `fill` sizes by width so it covers it.
            // With ratio 2 and 300 by 100, fit gives 200 by 100 and fill gives 300 by 150. The
            // 1e-9 floor avoids dividing by a zero height.
            const bool wider = *width / std::max(*height, 1e-9) > ratio;
            const bool byHeight = mode_ == ContentMode::fit ? wider : !wider;
            return byHeight ? ProposedSize(*height * ratio, *height) : ProposedSize(*width, *width / ratio);
        }
        if (width) {
            // With only one usable dimension, the other is derived from it: width 120 at ratio 2
            // proposes 120 by 60.
            return ProposedSize(*width, *width / ratio);
        }
        if (height) {
            return ProposedSize(*height * ratio, *height);
        }
        // With neither dimension usable, the content gets an empty proposal and chooses its ideal
        // size.
        return ProposedSize();
    }

    std::optional<double> ratio_;
    ContentMode mode_;
};

}  // namespace

// The element classes sit in an unnamed namespace, so these factories are the only way code
// outside this file can create them.
ElementPointer makeFixedFrame(View content, std::optional<double> width, std::optional<double> height,
                              Alignment alignment) {
    return std::make_shared<const FixedFrameElement>(std::move(content), width, height, alignment);
}

ElementPointer makeFlexFrame(View content, const FrameLimits& limits, Alignment alignment) {
    return std::make_shared<const FlexFrameElement>(std::move(content), limits, alignment);
}

ElementPointer makeFixedSize(View content, bool horizontal, bool vertical) {
    return std::make_shared<const FixedSizeElement>(std::move(content), horizontal, vertical);
}

ElementPointer makePriority(View content, double priority) {
    return std::make_shared<const PriorityElement>(std::move(content), priority);
}

ElementPointer makePadding(View content, const EdgeInsets& insets) {
    return std::make_shared<const PaddingElement>(std::move(content), insets);
}

ElementPointer makeOffset(View content, double x, double y) {
    return std::make_shared<const OffsetElement>(std::move(content), x, y);
}

ElementPointer makeAspectRatio(View content, std::optional<double> ratio, ContentMode mode) {
    return std::make_shared<const AspectRatioElement>(std::move(content), ratio, mode);
}

}  // namespace ombrix::ui::detail
