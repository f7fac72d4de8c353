#include "ui/detail/help_element.h"

#include "ui/detail/graph_core.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/tooltip_presenter.h"

namespace ombrix::ui {

View View::help(std::string text) const {
    return View(detail::makeHelp(*this, std::move(text)));
}

}  // namespace ombrix::ui

namespace ombrix::ui::detail {

namespace {

struct HelpState final : ElementState {
    ~HelpState() override { timer.cancel(); }

    TimerHandle timer;
    // The presenter showing this view's tooltip now, if any.
    std::weak_ptr<TooltipPresenter> showing;
};

class HelpElement final : public ModifierElement {
public:
    HelpElement(View content, std::string text)
        : ModifierElement(std::move(content)), text_(std::move(text)) {}

    std::string name() const override { return "Help"; }
    bool drawsSameAs(const Element&) const override { return true; }
    // The pointer rests over the view anywhere in its frame, drawn or not.
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesHover() const override { return true; }
    void hoverChanged(Node& node, bool isHovering) const override {
        HelpState& state = node.stateAs<HelpState>();
        hide(state);
        const std::shared_ptr<TooltipPresenter>& presenter = (*node.environment)[tooltipPresenterKey];
        if (!isHovering || !presenter || text_.empty()) {
            return;
        }
        std::weak_ptr<NodeHandle> weak = node.handle;
        std::weak_ptr<TooltipPresenter> weakPresenter = presenter;
        state.timer = node.core.schedule(kTooltipDelay, [weak, weakPresenter, text = text_] {
            auto handle = weak.lock();
            auto shown = weakPresenter.lock();
            if (!handle || handle->node == nullptr || handle->node->retired || !shown) {
                return;
            }
            handle->node->stateAs<HelpState>().showing = shown;
            shown->show(text, handle->node->frame, std::nullopt);
        });
    }
    // A click cancels a tooltip on its way and hides a shown one; it comes back only once the pointer
    // leaves and rests over the view again. The click may close the window the view is in.
    void hoveredPointerDown(Node& node) const override { hide(node.stateAs<HelpState>()); }
    void removed(Node& node, Reconciler& reconciler) const override {
        hide(node.stateAs<HelpState>());
        ModifierElement::removed(node, reconciler);
    }
    void describe(const Node&, PropertyList& out) const override { out.add("help", text_); }

private:
    static void hide(HelpState& state) {
        state.timer.cancel();
        if (auto presenter = state.showing.lock()) {
            presenter->hide();
        }
        state.showing.reset();
    }

    std::string text_;
};

}  // namespace

ElementPointer makeHelp(View content, std::string text) {
    return std::make_shared<const HelpElement>(std::move(content), std::move(text));
}

}  // namespace ombrix::ui::detail
