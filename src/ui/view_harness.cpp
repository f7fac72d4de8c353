#include "ui/view_harness.h"

#include "render/fixed_advance_text_measurer.h"

namespace ombrix::ui {

ViewHarness::ViewHarness(View root) : ViewHarness(std::move(root), Options{}) {}

ViewHarness::ViewHarness(View root, Options options) {
    const render::TextMeasurer* measurer = options.measurer;
    if (measurer == nullptr) {
        ownMeasurer_ = std::make_unique<render::FixedAdvanceTextMeasurer>();
        measurer = ownMeasurer_.get();
    }
    graph_ = std::make_unique<ViewGraph>(
        std::move(root), ViewGraph::Options{options.size, options.scale, measurer, options.symbols,
                                            std::move(options.environment)});
}

ViewHarness::~ViewHarness() = default;

void ViewHarness::update() {
    graph_->update();
}

Image ViewHarness::render() {
    graph_->update();
    return graph_->image();
}

AccessibilityNode ViewHarness::accessibility() {
    graph_->update();
    return graph_->accessibilityTree();
}

std::optional<ViewNode> ViewHarness::find(std::string_view label) {
    const AccessibilityNode tree = accessibility();
    const AccessibilityNode* element = tree.find(label);
    return element != nullptr ? graph_->nodeFor(*element) : std::nullopt;
}

std::optional<ViewNode> ViewHarness::findIdentifier(std::string_view identifier) {
    const AccessibilityNode tree = accessibility();
    const AccessibilityNode* element = tree.findIdentifier(identifier);
    return element != nullptr ? graph_->nodeFor(*element) : std::nullopt;
}

void ViewHarness::scroll(const ViewNode& scrollView, Point offset) {
    graph_->scroll(scrollView, offset);
    graph_->update();
}

}  // namespace ombrix::ui
