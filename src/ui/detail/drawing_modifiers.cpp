// Opacity, background, overlay, clip, mask and shadow: modifiers that change how their content draws.
#include <cmath>

#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/path_containment.h"
#include "ui/detail/property_format.h"
#include "ui/detail/reconciler.h"

namespace ombrix::ui::detail {

namespace {

// A blurred shadow fades out within one and a half radii (three standard deviations).
constexpr double kShadowReachInRadii = 1.5;

// Maps any value into [0, 1], with NaN and infinities becoming 0. So 1.4 gives 1 and NaN gives
// fully transparent.
double unit(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Stores the clamped opacity, so drawsSameAs compares normalised values.
class OpacityElement final : public ModifierElement {
public:
    OpacityElement(View content, double opacity)
        : ModifierElement(std::move(content)), opacity_(unit(opacity)) {}

    std::string name() const override { return "Opacity"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* opacity = dynamic_cast<const OpacityElement*>(&other);
        return opacity != nullptr && opacity->opacity_ == opacity_;
    }
    // Only an animated change between two opacity elements is recorded, with the old and new
    // values, the transaction's animation and the core's current time. A change without animation,
    // or a previous element of another kind, records nothing.
    void changed(Node& node, const Element& previous, Reconciler& reconciler) const override {
        const auto* before = dynamic_cast<const OpacityElement*>(&previous);
        const Transaction& transaction = reconciler.transaction();
        if (before != nullptr && before->opacity_ != opacity_ && transaction.isAnimated()) {
            node.animations.push_back(AnimationRecord{"opacity", *transaction.animation, before->opacity_,
                                                      opacity_, reconciler.core().now()});
        }
    }
    void draw(const Node& node, DrawContext& context) const override {
        // Zero draws nothing and one needs no layer, so only values in between pay for an
        // offscreen layer.
        if (opacity_ <= 0) {
            return;
        }
        if (opacity_ >= 1) {
            context.drawChildren(node);
            return;
        }
        // One layer, so overlapping children fade as one picture.
        render::Canvas& canvas = context.canvas();
        canvas.beginTransparencyLayer(node.paintBounds, opacity_);
        context.drawChildren(node);
        canvas.endTransparencyLayer();
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("opacity", formatProperty(opacity_));
    }
    // What cannot be seen cannot be hit.
    Node* hitTest(Node& node, Point point) const override {
        // Fully transparent content takes no hits; otherwise Element's default hit test applies.
        return opacity_ <= 0 ? nullptr : Element::hitTest(node, point);
    }

private:
    double opacity_;
};

// A content view and a second view laid over it, under it, or masking it, proposed the content's size.
class SecondaryViewElement : public ModifierElement {
public:
    SecondaryViewElement(View content, View secondary, Alignment alignment)
        : ModifierElement(std::move(content)), secondary_(std::move(secondary)), alignment_(alignment) {}

    void children(std::vector<ChildView>& out) const override {
        ModifierElement::children(out);
        // The secondary view is child 1, after the content. The subclasses read the content as
        // child 0.
        out.push_back(ChildView{ChildKey::at(1), secondary_});
    }
    bool drawsSameAs(const Element&) const override { return true; }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            // The content gets the whole proposal at the bounds' origin. The secondary view is
            // proposed exactly the bounds' size and aligned within them.
            engine.place(*content, bounds.origin, proposal);
        }
        if (Node* secondary = node.child(1)) {
            engine.placeAligned(*secondary, bounds, alignment_, ProposedSize(bounds.size));
        }
    }

protected:
    View secondary_;
    Alignment alignment_;
};

class BackgroundElement final : public SecondaryViewElement {
public:
    using SecondaryViewElement::SecondaryViewElement;
    std::string name() const override { return "Background"; }
    // The content lies in front of its background.
    Node* hitTest(Node& node, Point point) const override {
        if (!node.isPlaced()) {
            return nullptr;
        }
        // The content is tried before the background, and the first hit wins.
        for (std::size_t index : {0, 1}) {
            Node* child = node.child(index);
            if (Node* hit = child != nullptr ? child->element->hitTest(*child, point) : nullptr) {
                return hit;
            }
        }
        return nullptr;
    }
    void draw(const Node& node, DrawContext& context) const override {
        // The background is drawn first so the content paints over it.
        if (const Node* background = node.child(1)) {
            context.draw(*background);
        }
        if (const Node* content = node.child(0)) {
            context.draw(*content);
        }
    }
};

class OverlayElement final : public SecondaryViewElement {
public:
    using SecondaryViewElement::SecondaryViewElement;
    std::string name() const override { return "Overlay"; }
};

class MaskElement final : public SecondaryViewElement {
public:
    using SecondaryViewElement::SecondaryViewElement;
    std::string name() const override { return "Mask"; }
    void draw(const Node& node, DrawContext& context) const override {
        const Node* content = node.child(0);
        const Node* mask = node.child(1);
        // With either part missing, nothing is drawn, not even the bare content.
        if (content == nullptr || mask == nullptr) {
            return;
        }
        render::Canvas& canvas = context.canvas();
        canvas.save();
        // The content goes into its own layer. The mask goes into a nested layer opened after the
        // blend mode is set to destination-in, so the content is kept only where the mask painted.
        // save and restore put the previous blend mode back.
        canvas.beginTransparencyLayer(node.paintBounds);
        context.draw(*content);
        canvas.setBlendMode(render::BlendMode::destinationIn);
        canvas.beginTransparencyLayer(node.paintBounds);
        context.draw(*mask);
        canvas.endTransparencyLayer();
        canvas.endTransparencyLayer();
        canvas.restore();
    }
    // Only placed content reports accessibility elements; the mask adds none.
    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        if (const Node* content = node.child(0); content != nullptr && content->isPlaced()) {
            content->element->accessibility(*content, out);
        }
    }
    // Hits go to the content alone. The mask is never hit-tested, so its shape does not limit
    // hits.
    Node* hitTest(Node& node, Point point) const override {
        Node* content = node.child(0);
        return node.isPlaced() && content != nullptr ? content->element->hitTest(*content, point) : nullptr;
    }
};

class ClipElement final : public ModifierElement {
public:
    ClipElement(View content, Shape shape) : ModifierElement(std::move(content)), shape_(std::move(shape)) {}

    std::string name() const override { return "Clip"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* clip = dynamic_cast<const ClipElement*>(&other);
        return clip != nullptr && clip->shape_ == shape_;
    }
    void draw(const Node& node, DrawContext& context) const override {
        render::Canvas& canvas = context.canvas();
        canvas.save();
        // The clip path is built from the node's frame at every draw, so it follows the frame's
        // current size.
        canvas.clipToPath(shape_.path(node.frame));
        context.drawChildren(node);
        canvas.restore();
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("shape", std::string(shape_.name()));
    }
    // What is clipped away cannot be hit.
    Node* hitTest(Node& node, Point point) const override {
        // A point must lie inside both the frame and the shape's path before the children are
        // tested.
        if (!node.frame.contains(point) || !pathContains(shape_.path(node.frame), point)) {
            return nullptr;
        }
        return Element::hitTest(node, point);
    }

private:
    Shape shape_;
};

class ShadowElement final : public ModifierElement {
public:
    // Non-finite values become 0 and a negative radius becomes 0, which keeps paintOutset finite
    // and non-negative.
    ShadowElement(View content, render::Color color, double radius, double x, double y)
        : ModifierElement(std::move(content)),
          shadow_{color, std::isfinite(radius) ? std::max(radius, 0.0) : 0.0, std::isfinite(x) ? x : 0.0,
                  std::isfinite(y) ? y : 0.0} {}

    std::string name() const override { return "Shadow"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* shadow = dynamic_cast<const ShadowElement*>(&other);
        return shadow != nullptr && shadow->shadow_ == shadow_;
    }
    // The margin painted beyond the frame is the blur's reach plus the larger offset. Example:
    // radius 4 and offset (3, -6) give 4 × 1.5 + 6 = 12.
    double paintOutset() const override {
        return shadow_.radius * kShadowReachInRadii +
               std::max(std::abs(shadow_.offsetX), std::abs(shadow_.offsetY));
    }
    bool repaintsWhole() const override { return true; }
    void draw(const Node& node, DrawContext& context) const override {
        render::Canvas& canvas = context.canvas();
        canvas.save();
        // The shadow is set before the layer opens, so the content is composited as one picture
        // with one shadow. save and restore clear the shadow afterwards.
        canvas.setShadow(shadow_);
        canvas.beginTransparencyLayer(node.paintBounds);
        context.drawChildren(node);
        canvas.endTransparencyLayer();
        canvas.restore();
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("radius", formatProperty(shadow_.radius));
        out.add("x", formatProperty(shadow_.offsetX));
        out.add("y", formatProperty(shadow_.offsetY));
    }

private:
    render::Shadow shadow_;
};

// Carries an EnvironmentWriter, which the graph reads through environmentWriter(). It paints
// nothing itself, so drawsSameAs is always true.
class EnvironmentElement final : public ModifierElement {
public:
    EnvironmentElement(View content, std::shared_ptr<const EnvironmentWriter> writer)
        : ModifierElement(std::move(content)), writer_(std::move(writer)) {}
    std::string name() const override { return "Environment"; }
    const EnvironmentWriter* environmentWriter() const override { return writer_.get(); }
    bool drawsSameAs(const Element&) const override { return true; }

private:
    std::shared_ptr<const EnvironmentWriter> writer_;
};

}  // namespace

// Each factory wraps its content in a shared immutable element. Opacity and shadow values are
// normalised by the constructors.
ElementPointer makeOpacity(View content, double opacity) {
    return std::make_shared<const OpacityElement>(std::move(content), opacity);
}

ElementPointer makeBackground(View content, View background, Alignment alignment) {
    return std::make_shared<const BackgroundElement>(std::move(content), std::move(background), alignment);
}

ElementPointer makeOverlay(View content, View overlay, Alignment alignment) {
    return std::make_shared<const OverlayElement>(std::move(content), std::move(overlay), alignment);
}

ElementPointer makeClip(View content, const Shape& shape) {
    return std::make_shared<const ClipElement>(std::move(content), shape);
}

ElementPointer makeMask(View content, View mask, Alignment alignment) {
    return std::make_shared<const MaskElement>(std::move(content), std::move(mask), alignment);
}

ElementPointer makeShadow(View content, render::Color color, double radius, double x, double y) {
    return std::make_shared<const ShadowElement>(std::move(content), color, radius, x, y);
}

ElementPointer makeEnvironment(View content, std::shared_ptr<const EnvironmentWriter> writer) {
    return std::make_shared<const EnvironmentElement>(std::move(content), std::move(writer));
}

}  // namespace ombrix::ui::detail
