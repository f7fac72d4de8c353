// Keyboard shortcuts of controls, focusable views with their focus rings and focus bindings, and key
// handlers: modifiers that take the keyboard.
#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/reconciler.h"
#include "ui/shape.h"

namespace ombrix::ui::detail {

namespace {

// The focus ring: its width, how far it stands outside the view, and its corners.
constexpr double kFocusRingWidth = 3;
constexpr double kFocusRingOutset = 2;
constexpr double kFocusRingCornerRadius = 5;
constexpr double kFocusRingOpacity = 0.5;

class KeyboardShortcutElement final : public ModifierElement {
public:
    KeyboardShortcutElement(View content, KeyboardShortcut shortcut)
        : ModifierElement(std::move(content)), shortcut_(std::move(shortcut)) {}

    std::string name() const override { return "KeyboardShortcut"; }
    bool drawsSameAs(const Element&) const override { return true; }
    const KeyboardShortcut* keyboardShortcut() const override { return &shortcut_; }
    void describe(const Node&, PropertyList& out) const override { out.add("key", shortcut_.key); }

private:
    KeyboardShortcut shortcut_;
};

// Whether `node` stands for a control that Tab and a click pass by: the views it wraps one inside the
// other lead to such a control.
bool wrapsControlTabPassesBy(const Node& node) {
    for (const Node* inner = &node; inner->children.size() == 1;) {
        inner = inner->children.front().get();
        if (inner->element->isControlTabPassesBy()) {
            return true;
        }
    }
    return false;
}

class FocusableElement final : public ModifierElement {
public:
    FocusableElement(View content, FocusBinding binding)
        : ModifierElement(std::move(content)), binding_(std::move(binding)) {}

    std::string name() const override { return "Focusable"; }
    bool drawsSameAs(const Element&) const override { return false; }
    // A focus binding on a control leaves to the control whether Tab and a click reach it; the focus its
    // binding asks for lands either way.
    bool isFocusable(const Node& node) const override {
        return node.environment->isEnabled && !wrapsControlTabPassesBy(node);
    }
    double paintOutset() const override { return focusRingOutset(); }
    void focusChanged(Node&, bool focused) const override {
        if (binding_.set) {
            binding_.set(focused);
        }
    }
    // The focus follows the binding: a view whose binding asks for focus takes it, one whose binding lets
    // go gives it up, once the update is done.
    void inserted(Node& node, Reconciler& reconciler) const override { follow(node, reconciler); }
    void changed(Node& node, const Element&, Reconciler& reconciler) const override {
        follow(node, reconciler);
    }
    void draw(const Node& node, DrawContext& context) const override {
        context.drawChildren(node);
        drawFocusRing(node, context);
    }

private:
    void follow(Node& node, Reconciler& reconciler) const {
        if (!binding_.wanted || *binding_.wanted == (reconciler.core().focusedNode() == &node)) {
            return;
        }
        std::weak_ptr<NodeHandle> weak = node.handle;
        reconciler.queue([weak, wanted = *binding_.wanted] {
            auto handle = weak.lock();
            Node* target = handle ? handle->node : nullptr;
            if (target == nullptr || target->retired) {
                return;
            }
            if (wanted) {
                target->core.setFocus(target);
            } else if (target->core.focusedNode() == target) {
                target->core.setFocus(nullptr);
            }
        });
    }

    FocusBinding binding_;
};

class ControlTabPassesByElement final : public ModifierElement {
public:
    using ModifierElement::ModifierElement;

    std::string name() const override { return "ControlTabPassesBy"; }
    bool drawsSameAs(const Element&) const override { return true; }
    bool isControlTabPassesBy() const override { return true; }
};

class KeyHandlerElement final : public ModifierElement {
public:
    KeyHandlerElement(View content, std::function<KeyPressResult(const KeyPress&)> handler)
        : ModifierElement(std::move(content)), handler_(std::move(handler)) {}

    std::string name() const override { return "OnKeyPress"; }
    bool drawsSameAs(const Element&) const override { return true; }
    KeyPressResult keyPressed(Node&, const KeyPress& press) const override {
        return handler_ ? handler_(press) : KeyPressResult::ignored;
    }

private:
    std::function<KeyPressResult(const KeyPress&)> handler_;
};

}  // namespace

double focusRingOutset() {
    return kFocusRingOutset + kFocusRingWidth;
}

void drawFocusRing(const Node& node, DrawContext& context) {
    if (node.core.focusedNode() != &node || !node.core.showsFocusRing() ||
        !(*node.environment)[focusEffectKey]) {
        return;
    }
    render::StrokeStyle ring;
    ring.lineWidth = kFocusRingWidth;
    const Rect outline = node.frame.insetBy(-kFocusRingOutset, -kFocusRingOutset);
    const render::Color accent = node.environment->resolvedAccentColor();
    context.canvas().strokePath(Shape::roundedRectangle(kFocusRingCornerRadius).path(outline),
                                accent.withAlpha(kFocusRingOpacity), ring);
}

ElementPointer makeKeyboardShortcut(View content, KeyboardShortcut shortcut) {
    return std::make_shared<const KeyboardShortcutElement>(std::move(content), std::move(shortcut));
}

ElementPointer makeFocusable(View content, FocusBinding binding) {
    return std::make_shared<const FocusableElement>(std::move(content), std::move(binding));
}

ElementPointer makeControlTabPassesBy(View content) {
    return std::make_shared<const ControlTabPassesByElement>(std::move(content));
}

ElementPointer makeKeyHandler(View content, std::function<KeyPressResult(const KeyPress&)> handler) {
    return std::make_shared<const KeyHandlerElement>(std::move(content), std::move(handler));
}

}  // namespace ombrix::ui::detail
