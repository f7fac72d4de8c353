// Text, images, symbols, shapes, spacers and dividers.
#include <cmath>
#include <variant>

#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/path_containment.h"
#include "ui/detail/property_format.h"
#include "ui/detail/text_layout_memo.h"
#include "ui/symbol_source.h"
#include "ui/text_layout.h"

namespace ombrix::ui::detail {

namespace {

// The ideal side of a shape asked for its ideal size.
constexpr double kIdealShapeSide = 10;
// A spacer shrinks no further than this unless told otherwise.
constexpr double kDefaultSpacerLength = 8;
// A divider's thickness across its stack axis, and its length on a side the proposal leaves
// unspecified.
constexpr double kDividerThickness = 1;
// The opacities of a hierarchical symbol's second and third layers.
constexpr double kSecondaryLayerOpacity = 0.5;
constexpr double kTertiaryLayerOpacity = 0.25;

// Gives the weight's name for describe output; the return after the switch covers a value outside
// the listed weights.
std::string weightName(render::FontWeight weight) {
    switch (weight) {
        case render::FontWeight::regular:
            return "regular";
        case render::FontWeight::medium:
            return "medium";
        case render::FontWeight::semibold:
            return "semibold";
        case render::FontWeight::bold:
            return "bold";
    }
    return "regular";
}

// Returns true whatever the other element is, since it draws nothing of its own; with no children
// of its own, sizing goes through the transparent element's stack path.
class EmptyElement final : public TransparentElement {
public:
    std::string name() const override { return "EmptyView"; }
    bool drawsSameAs(const Element&) const override { return true; }
};

// Created by stateAs on the first measurement, so a text that was never measured has no state, and
// draw, accessibility and describe then fall back.
struct TextState final : ElementState {
    // The layout placed, and the ones measured lately.
    TextLayout layout;
    TextLayoutMemo memo;
};

class TextElement final : public Element {
public:
    explicit TextElement(std::string text) : text_(std::move(text)) {}

    std::string name() const override { return "Text"; }
    // Only the string is compared; font, colour and alignment come from the environment and are
    // not part of this test.
    bool drawsSameAs(const Element& other) const override {
        const auto* text = dynamic_cast<const TextElement*>(&other);
        return text != nullptr && text->text_ == text_;
    }

    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        return layout(node, proposal, engine).size;
    }
    // Keeps the layout for the placement proposal; draw reads only this stored layout, so a text
    // that is measured but never placed draws nothing.
    void placeChildren(Node& node, const Rect&, ProposedSize proposal, LayoutEngine& engine) const override {
        node.stateAs<TextState>().layout = layout(node, proposal, engine);
    }
    // Lays out again with the given size as an exact proposal; text without lines has no baseline.
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override {
        const TextLayout& laidOut = layout(node, ProposedSize(size), engine);
        if (laidOut.lines.empty()) {
            return std::nullopt;
        }
        return first ? laidOut.firstBaseline() : laidOut.lastBaseline();
    }

    void draw(const Node& node, DrawContext& context) const override {
        const TextState* state = node.stateIf<TextState>();
        if (state == nullptr) {
            return;
        }
        const EnvironmentValues& environment = *node.environment;
        const render::Color color = environment.foregroundStyle.resolveColor(environment);
        const TextLayout& laidOut = state->layout;
        for (std::size_t i = 0; i < laidOut.lines.size(); ++i) {
            const TextLine& line = laidOut.lines[i];
            double x = node.frame.minX();
            switch (environment.multilineTextAlignment) {
                case TextAlignment::leading:
                    break;
                case TextAlignment::center:
                    x += (node.frame.width() - line.width) / 2;
                    break;
                case TextAlignment::trailing:
                    x += node.frame.width() - line.width;
                    break;
            }
            // Each line's baseline sits one line height below the one before: with line height 20
            // and ascent 15, the second line (i = 1) is drawn at minY + 35.
            const double y = node.frame.minY() + static_cast<double>(i) * laidOut.lineHeight + laidOut.ascent;
            context.canvas().drawText(line.text, Point{x, y}, laidOut.font, color);
        }
        // Counted once per text, however many lines it has.
        context.countPrimitive();
    }

    // Hits anywhere in the frame, not just on the glyphs.
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }

    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        AccessibilityNode element;
        element.label = text_;
        element.traits = AccessibilityTrait::staticText;
        element.frame = node.frame;
        element.source = &node;
        if (const TextState* state = node.stateIf<TextState>()) {
            // Truncation is known only after a layout has been stored.
            element.truncated = state->layout.truncated;
        }
        out.push_back(std::move(element));
    }

    void describe(const Node& node, PropertyList& out) const override {
        out.add("content", text_);
        if (const TextState* state = node.stateIf<TextState>()) {
            out.add("text", state->layout.displayedText());
            out.add("lines", std::to_string(state->layout.lines.size()));
            out.add("fontSize", formatProperty(state->layout.font.size));
            out.add("fontWeight", weightName(state->layout.font.weight));
            out.add("monospacedDigits", state->layout.font.monospacedDigits ? "true" : "false");
            out.add("scale", formatProperty(state->layout.scale));
            out.add("truncated", state->layout.truncated ? "true" : "false");
        }
    }

private:
    // Every measurement goes through the memo held in the node's state, created here if missing;
    // the returned reference points into that memo.
    const TextLayout& layout(Node& node, ProposedSize proposal, LayoutEngine& engine) const {
        return node.stateAs<TextState>().memo.layout(text_, textLayoutOptions(*node.environment), proposal,
                                                     engine.measurer());
    }

    std::string text_;
};

class ImageElement final : public Element {
public:
    explicit ImageElement(ImageDescription description) : description_(std::move(description)) {}

    std::string name() const override { return "Image"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* image = dynamic_cast<const ImageElement*>(&other);
        return image != nullptr && image->description_ == description_;
    }

    // Natural size is the image's size in points. A resizable image takes the proposal, with the
    // natural size used for any side the proposal leaves unspecified.
    Size sizeThatFits(Node&, ProposedSize proposal, LayoutEngine&) const override {
        const Size natural{description_.image.pointWidth(), description_.image.pointHeight()};
        return description_.resizable ? proposal.replacingUnspecified(natural) : natural;
    }

    void draw(const Node& node, DrawContext& context) const override {
        render::ImageStyle style;
        // Smoothing is on for every interpolation except none; only template images take the
        // resolved foreground colour as a tint.
        style.smooth = description_.interpolation != ImageInterpolation::none;
        if (description_.renderingMode == ImageRenderingMode::asTemplate) {
            style.templateTint = node.environment->foregroundStyle.resolveColor(*node.environment);
        }
        context.canvas().drawImage(description_.image, node.frame, style);
        context.countPrimitive();
    }
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }

    // Images add no accessibility element; symbols, shapes, spacers and dividers do the same
    // below.
    void accessibility(const Node&, std::vector<AccessibilityNode>&) const override {}

    void describe(const Node&, PropertyList& out) const override {
        out.add("resizable", description_.resizable ? "true" : "false");
        out.add("template", description_.renderingMode == ImageRenderingMode::asTemplate ? "true" : "false");
    }

private:
    ImageDescription description_;
};

class SymbolElement final : public Element {
public:
    explicit SymbolElement(std::string name) : name_(std::move(name)) {}

    std::string name() const override { return "Symbol"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* symbol = dynamic_cast<const SymbolElement*>(&other);
        return symbol != nullptr && symbol->name_ == name_;
    }

    // When there is no symbol source, or it gives no size for the name, the symbol is a square of
    // the font's point size, so font size 17 gives 17 by 17.
    Size sizeThatFits(Node& node, ProposedSize, LayoutEngine& engine) const override {
        const SymbolConfiguration config = configuration(node);
        std::optional<Size> size;
        if (engine.symbols() != nullptr) {
            size = engine.symbols()->size(name_, config);
        }
        return size.value_or(Size{config.pointSize, config.pointSize});
    }

    void draw(const Node& node, DrawContext& context) const override {
        // Without a symbol source nothing is drawn or counted, even though sizing still reserves
        // the fallback square.
        if (context.symbols() == nullptr) {
            return;
        }
        const EnvironmentValues& environment = *node.environment;
        const SymbolConfiguration config = configuration(node);
        const render::Color primary = environment.foregroundStyle.resolveColor(environment);
        SymbolColors colors{primary, primary, primary};
        // Hierarchical layers fade the primary alpha: a primary at alpha 0.8 gives 0.4 and 0.2.
        // Monochrome and multicolor pass the primary colour for all three layers.
        if (config.renderingMode == SymbolRenderingMode::hierarchical) {
            colors.secondary = primary.withAlpha(primary.a * kSecondaryLayerOpacity);
            colors.tertiary = primary.withAlpha(primary.a * kTertiaryLayerOpacity);
        }
        context.symbols()->draw(context.canvas(), name_, node.frame, config, colors);
        context.countPrimitive();
    }
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }

    void accessibility(const Node&, std::vector<AccessibilityNode>&) const override {}

    void describe(const Node& node, PropertyList& out) const override {
        const SymbolConfiguration config = configuration(node);
        out.add("symbol", name_);
        out.add("pointSize", formatProperty(config.pointSize));
        out.add("weight", weightName(config.weight));
        out.add("renderingMode", config.renderingMode == SymbolRenderingMode::hierarchical ? "hierarchical"
                                 : config.renderingMode == SymbolRenderingMode::multicolor ? "multicolor"
                                                                                           : "monochrome");
    }

private:
    // Size and weight follow the environment's font; the rendering mode is monochrome unless the
    // environment sets one.
    SymbolConfiguration configuration(const Node& node) const {
        const EnvironmentValues& environment = *node.environment;
        return SymbolConfiguration{environment.font.size(), environment.font.resolvedWeight(),
                                   environment.symbolRenderingMode.value_or(SymbolRenderingMode::monochrome)};
    }

    std::string name_;
};

class ShapeElement final : public Element {
public:
    ShapeElement(Shape shape, ShapeDrawing drawing, ShapeStyle style, render::StrokeStyle stroke)
        : shape_(std::move(shape)), drawing_(drawing), style_(std::move(style)), stroke_(std::move(stroke)) {}

    std::string name() const override { return "Shape"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* shape = dynamic_cast<const ShapeElement*>(&other);
        return shape != nullptr && shape->shape_ == shape_ && shape->drawing_ == drawing_ &&
               shape->style_ == style_ && shape->stroke_ == stroke_;
    }

    // Unspecified sides become 10, so a fully unspecified proposal gives 10 by 10.
    Size sizeThatFits(Node&, ProposedSize proposal, LayoutEngine&) const override {
        return proposal.replacingUnspecified(Size{kIdealShapeSide, kIdealShapeSide});
    }
    double paintOutset() const override {
        // A stroke centred on the outline reaches half its width out, further at mitred corners.
        return drawing_ == ShapeDrawing::stroke ? stroke_.lineWidth * std::max(1.0, stroke_.miterLimit / 2)
                                                : 0;
    }

    void draw(const Node& node, DrawContext& context) const override {
        render::Canvas& canvas = context.canvas();
        // Insetting by half the line width puts the stroke's outer edge on the original outline.
        const Shape outline =
            drawing_ == ShapeDrawing::strokeBorder ? shape_.inset(stroke_.lineWidth / 2) : shape_;
        const render::Path path = outline.path(node.frame);
        // An empty path draws nothing and is not counted.
        if (path.isEmpty()) {
            return;
        }
        const ShapeStyle::Paint paint = style_.resolve(*node.environment, node.frame);
        // A fill uses whichever paint the style resolves to. A stroke uses the paint only when it
        // is a linear gradient and otherwise falls back to the style's resolved colour.
        if (drawing_ == ShapeDrawing::fill) {
            std::visit([&](const auto& resolved) { canvas.fillPath(path, resolved); }, paint);
        } else if (const auto* gradient = std::get_if<render::LinearGradient>(&paint)) {
            canvas.strokePath(path, *gradient, stroke_);
        } else {
            canvas.strokePath(path, style_.resolveColor(*node.environment), stroke_);
        }
        context.countPrimitive();
    }
    // A filled shape is hit inside its outline; a stroked one anywhere in its frame.
    bool contentContains(const Node& node, Point point) const override {
        // The frame test comes first and also settles stroked shapes. A fill is then tested
        // against the uninset outline, which for a fill is the one that was drawn.
        if (!node.frame.contains(point)) {
            return false;
        }
        return drawing_ != ShapeDrawing::fill || pathContains(shape_.path(node.frame), point);
    }

    void accessibility(const Node&, std::vector<AccessibilityNode>&) const override {}

    void describe(const Node&, PropertyList& out) const override {
        out.add("shape", std::string(shape_.name()));
        out.add("drawing", drawing_ == ShapeDrawing::fill     ? "fill"
                           : drawing_ == ShapeDrawing::stroke ? "stroke"
                                                              : "strokeBorder");
        // Stroke details are listed only for stroked drawings; dash lengths 4 and 2 become their
        // formatted values joined by a comma.
        if (drawing_ != ShapeDrawing::fill) {
            out.add("lineWidth", formatProperty(stroke_.lineWidth));
            std::string dash;
            for (double length : stroke_.dash) {
                dash += (dash.empty() ? "" : ",") + formatProperty(length);
            }
            out.add("dash", dash);
            out.add("miterLimit", formatProperty(stroke_.miterLimit));
        }
    }

private:
    Shape shape_;
    ShapeDrawing drawing_;
    ShapeStyle style_;
    render::StrokeStyle stroke_;
};

class SpacerElement final : public Element {
public:
    // Without a given minimum the spacer uses 8.
    explicit SpacerElement(std::optional<double> minLength)
        : minLength_(minLength.value_or(kDefaultSpacerLength)) {}

    std::string name() const override { return "Spacer"; }
    bool isSpacer() const override { return true; }
    bool drawsSameAs(const Element&) const override { return true; }
    // Grows along its enclosing stack's axis and is 0 across it. In a horizontal stack, a proposed
    // width of 50 gives (50, 0), a width of 3 gives (8, 0), and an unspecified width gives (8, 0).
    // Outside any stack, both sides follow the same rule.
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        const std::optional<Axis> axis = engine.enclosingStackAxis(node);
        const double width = std::max(minLength_, proposal.width.value_or(minLength_));
        const double height = std::max(minLength_, proposal.height.value_or(minLength_));
        if (axis == Axis::horizontal) {
            return Size{width, 0};
        }
        if (axis == Axis::vertical) {
            return Size{0, height};
        }
        return Size{width, height};
    }
    void accessibility(const Node&, std::vector<AccessibilityNode>&) const override {}

private:
    double minLength_;
};

class DividerElement final : public Element {
public:
    std::string name() const override { return "Divider"; }
    bool drawsSameAs(const Element&) const override { return true; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        if (engine.enclosingStackAxis(node) == Axis::horizontal) {
            return Size{kDividerThickness, proposal.height.value_or(kDividerThickness)};
        }
        return Size{proposal.width.value_or(kDividerThickness), kDividerThickness};
    }
    void draw(const Node& node, DrawContext& context) const override {
        // Filled with the separator style's colour as the node's environment resolves it.
        context.canvas().fillRect(node.frame, ShapeStyle::separator().resolveColor(*node.environment));
        context.countPrimitive();
    }
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    void accessibility(const Node&, std::vector<AccessibilityNode>&) const override {}
};

}  // namespace

// Every call returns the same instance, created on the first call.
ElementPointer makeEmpty() {
    static const ElementPointer empty = std::make_shared<const EmptyElement>();
    return empty;
}

ElementPointer makeText(std::string text) {
    return std::make_shared<const TextElement>(std::move(text));
}

ElementPointer makeImage(const ImageDescription& description) {
    return std::make_shared<const ImageElement>(description);
}

ElementPointer makeSymbol(std::string name) {
    return std::make_shared<const SymbolElement>(std::move(name));
}

// The shape is copied into the element, while style and stroke are moved in.
ElementPointer makeShape(const Shape& shape, ShapeDrawing drawing, ShapeStyle style,
                         render::StrokeStyle stroke) {
    return std::make_shared<const ShapeElement>(shape, drawing, std::move(style), std::move(stroke));
}

ElementPointer makeSpacer(std::optional<double> minLength) {
    return std::make_shared<const SpacerElement>(minLength);
}

ElementPointer makeDivider() {
    return std::make_shared<const DividerElement>();
}

}  // namespace ombrix::ui::detail
