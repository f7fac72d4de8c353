/*
 * Turns representable values into views. `representable` hands a shared value to the graph's
 * element. `customView` wraps a view that already exists in a private adapter whose `makeView`
 * returns that same object each time. The default `sameKind` compares dynamic types only. The
 * adapter also requires the same view object, so two different objects at one place count as
 * different views.
 */
#include "ui/view_representable.h"

#include <typeinfo>

#include "ui/detail/representable_element.h"

namespace ombrix::ui {

namespace {

class HostedView final : public ViewRepresentable {
public:
    explicit HostedView(std::shared_ptr<CustomView> view) : view_(std::move(view)) {}

    std::shared_ptr<CustomView> makeView(const RepresentableContext&) const override { return view_; }
    // A hosted value matches another only if both are adapters holding the identical pointer, so
    // replacing the object makes the graph build a new view.
    bool sameKind(const ViewRepresentable& other) const override {
        const auto* hosted = dynamic_cast<const HostedView*>(&other);
        return hosted != nullptr && hosted->view_ == view_;
    }

private:
    std::shared_ptr<CustomView> view_;
};

}  // namespace

bool ViewRepresentable::sameKind(const ViewRepresentable& other) const {
    return typeid(*this) == typeid(other);
}

View representable(std::shared_ptr<const ViewRepresentable> value) {
    return View(detail::makeRepresentable(std::move(value)));
}

View customView(std::shared_ptr<CustomView> view) {
    return representable(
        std::shared_ptr<const ViewRepresentable>(std::make_shared<const HostedView>(std::move(view))));
}

}  // namespace ombrix::ui
