// A view graph shown in one of the program's windows: it draws the views into the window's picture and
// takes the window's pointer events to them.
//
// The graph is as large as the window's frame and draws at the window's backing scale; it follows the
// window's size when the window is resized. After every update of the graph a window on screen gets the
// new picture, so what the window server shows is what the views last drew. A window off screen is not
// drawn for (a window made hidden is not drawn at all): what changed while it was away is drawn once, at
// the update already due when it comes on screen, or else when the window says it came on screen (at the
// next turn). Pointer events become view input (see pointer_event.h): a window point, from the window's
// bottom-left, becomes a graph point from its top-left; presses, drags, releases, moves and the pointer
// leaving the window go to the graph's router. Only the device-independent modifier flags reach the views.
// Keys bound for the window go to the graph's keyboard handling; focus rings show while the window is key.
//
// After every update the window also gets the graph's accessibility tree, and assistive apps' actions on
// its elements reach the views.
//
// Main thread, with a runtime installed. The hosting view owns its graph and shares the window; it stops
// listening to the window when it goes away, so events that arrive later are dropped.
#pragma once

#include <functional>
#include <memory>

#include "platform/appearance.h"
#include "platform/input_method.h"
#include "platform/menus.h"
#include "platform/pasteboard.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "render/text_measurer.h"
#include "runtime/subscription.h"
#include "ui/appearance_environment.h"
#include "ui/environment_values.h"
#include "ui/view.h"
#include "ui/view_graph.h"

namespace ombrix::ui {

class SymbolSource;
class TooltipPresenter;

class HostingView {
public:
    struct Options {
        // None: the Qt measurer, which matches what is drawn.
        const render::TextMeasurer* measurer = nullptr;
        const SymbolSource* symbols = nullptr;
        EnvironmentValues environment{};
        // Put into the environment for the views that show menus (platform_environment.h).
        std::shared_ptr<Menus> menus;
        // Put there for text fields.
        std::shared_ptr<Pasteboard> pasteboard{};
        std::shared_ptr<InputMethod> inputMethod{};
        // Tooltips show in windows made here (tooltip_window.h); none shows no tooltips.
        std::shared_ptr<Windows> windows;
        // The Mac's appearance: its colour scheme, contrast, Reduce Motion and accent go into the
        // environment and follow the person's changes (appearance_environment.h); none leaves them to
        // `environment`.
        std::shared_ptr<Appearance> appearance;
    };

    HostingView(View root, std::shared_ptr<Window> window);
    HostingView(View root, std::shared_ptr<Window> window, Options options);
    ~HostingView();
    HostingView(const HostingView&) = delete;
    HostingView& operator=(const HostingView&) = delete;

    ViewGraph& graph() { return *graph_; }
    const std::shared_ptr<Window>& window() const { return window_; }
    void setRoot(View root) { graph_->setRoot(std::move(root)); }
    // The views' environment, with what the hosting view put there itself (menus, pasteboard, input
    // method, tooltips, the window); a change keeps those and takes effect at the next turn.
    const EnvironmentValues& environment() const { return environment_; }
    void setEnvironment(const std::function<void(EnvironmentValues&)>& change);

    // A platform event bound for the window, as the window's handler receives it.
    void handle(const Event& event);
    // A key-down offered to the focused view's own key equivalents before the window's (a window whose
    // key equivalents stand in for a menu's asks its content first, as AppKit's views come before the
    // menu); true when the view took it, and the key then goes no further.
    bool performKeyEquivalent(const Event& event);
    // Files dragged over the window, as its dragging handler receives them; true when a view takes them.
    bool handleDragging(const DraggingInfo& info);

private:
    void showPicture();
    void windowOcclusionChanged();
    void publishAccessibility();

    std::shared_ptr<Window> window_;
    std::shared_ptr<TooltipPresenter> tooltips_;
    std::unique_ptr<AppearanceEnvironment> appearance_;
    std::unique_ptr<ViewGraph> graph_;
    EnvironmentValues environment_;
    Subscription resized_;
    Subscription becameKey_;
    Subscription resignedKey_;
    Subscription occlusion_;
    Subscription appearanceChanged_;
    // The window was away when the views last changed: its picture lacks those changes.
    bool pictureStale_ = false;
    // Lets the window's handler find out that the hosting view is gone.
    std::shared_ptr<HostingView*> alive_;
};

}  // namespace ombrix::ui
