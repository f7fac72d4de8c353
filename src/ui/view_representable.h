// A view value that makes and updates an AppKit-style view (custom_view.h) hosted in the view graph.
//
// When the value first comes into the graph at an identity, the graph asks it for a coordinator
// (`makeCoordinator`, none by default), then for the view (`makeView`), then updates it once
// (`updateView`); every later render that changes the value updates the same view again; when the view
// leaves the graph, `dismantleView` runs and the graph lets go of the view and the coordinator. Layout asks
// `sizeThatFits` first; none falls back to the view's intrinsic size along each axis it gives and to the
// size offered along the others. Two values are the same view at one place when they are of the same type
// (`sameKind`).
//
//   struct SwatchStrip : ui::ViewRepresentable {
//       std::vector<render::Color> colors;
//       std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext&) const override;
//       void updateView(ui::CustomView& view, const ui::RepresentableContext&) const override;
//   };
//   ui::representable(SwatchStrip{...})
//
// Main thread only.
#pragma once

#include <concepts>
#include <memory>
#include <optional>

#include "ui/custom_view.h"
#include "ui/environment_values.h"
#include "ui/proposed_size.h"
#include "ui/view.h"

namespace ombrix::ui {

struct RepresentableContext {
    std::shared_ptr<void> coordinator;
    const EnvironmentValues* environment = nullptr;

    template <class C>
    C* coordinatorAs() const {
        return static_cast<C*>(coordinator.get());
    }
};

class ViewRepresentable {
public:
    virtual ~ViewRepresentable() = default;

    virtual std::shared_ptr<void> makeCoordinator() const { return nullptr; }
    virtual std::shared_ptr<CustomView> makeView(const RepresentableContext& context) const = 0;
    virtual void updateView(CustomView& /*view*/, const RepresentableContext& /*context*/) const {}
    virtual std::optional<Size> sizeThatFits(ProposedSize /*proposal*/, CustomView& /*view*/,
                                             const RepresentableContext& /*context*/) const {
        return std::nullopt;
    }
    virtual void dismantleView(CustomView& /*view*/, const std::shared_ptr<void>& /*coordinator*/) const {}
    virtual bool sameKind(const ViewRepresentable& other) const;
};

View representable(std::shared_ptr<const ViewRepresentable> value);
template <class R>
requires std::derived_from<R, ViewRepresentable> View representable(R value) {
    return representable(
        std::shared_ptr<const ViewRepresentable>(std::make_shared<const R>(std::move(value))));
}

// Hosts a view made elsewhere; another view object at the same place is another view.
View customView(std::shared_ptr<CustomView> view);

}  // namespace ombrix::ui
