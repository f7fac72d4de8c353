// A view graph laid over one of the program's status item buttons: the chevron's badge and the pictures
// of items shown in its place.
//
// The graph is as large as the button and draws at the bar's backing scale; after every update the
// overlay gets the new picture, which the window server draws over the button. By default the overlay
// takes no presses and the button keeps its clicks; `setTakesPresses(true)` hands the presses inside the
// button (and their releases) to the views instead. The button's size is read when the hosting view is
// made and again by `refreshSize()`, which the owner calls when the item's length changes.
//
// Main thread, with a runtime installed. Owns its graph and the overlay; events that arrive after it
// has gone are dropped.
#pragma once

#include <memory>

#include "platform/status_bar_button_overlay.h"
#include "render/text_measurer.h"
#include "ui/environment_values.h"
#include "ui/view.h"
#include "ui/view_graph.h"

namespace ombrix::ui {

class SymbolSource;

class StatusButtonHostingView {
public:
    struct Options {
        // None: the Qt measurer, which matches what is drawn.
        const render::TextMeasurer* measurer = nullptr;
        const SymbolSource* symbols = nullptr;
        EnvironmentValues environment{};
        bool takesPresses = false;
    };

    StatusButtonHostingView(View root, std::shared_ptr<StatusBarButtonOverlay> overlay, Options options);
    ~StatusButtonHostingView();
    StatusButtonHostingView(const StatusButtonHostingView&) = delete;
    StatusButtonHostingView& operator=(const StatusButtonHostingView&) = delete;

    ViewGraph& graph() { return *graph_; }
    void setRoot(View root) { graph_->setRoot(std::move(root)); }
    void setTakesPresses(bool takes) { overlay_->setTakesPresses(takes); }
    void refreshSize() { graph_->setSize(overlay_->size()); }

private:
    void handle(const Event& event);

    std::shared_ptr<StatusBarButtonOverlay> overlay_;
    std::unique_ptr<ViewGraph> graph_;
    std::shared_ptr<StatusButtonHostingView*> alive_;
};

}  // namespace ombrix::ui
