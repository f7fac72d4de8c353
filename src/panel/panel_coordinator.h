// PanelCoordinator: opens the panel at the chevron's button and hands closes and the Settings hand-off
// on. One instance for the life of the process, on the main thread; the panel's phase lives in its
// controller.
//
// Opening places the panel under the anchor button's frame (trimmed for the chevron's proxy pictures),
// or under the pointer point `pointerAnchor` when the button has no usable frame. A newly opened panel
// tells the visibility observers `true` and the open observers; a re-show of an open panel tells
// neither. Every close the controller reports records `lastClose` and tells the visibility observers
// `false` and the close observers. Observers are called on the executor they registered with (the main
// loop by default) until their subscription ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/program_context.h"
#include "panel/overflow_panel_controller.h"
#include "panel/panel_view_model.h"
#include "platform/status_bar.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/subscription.h"

namespace ombrix {

class PanelCoordinator : public std::enable_shared_from_this<PanelCoordinator> {
public:
    struct LastClose {
        OverflowPanelController::CloseReason reason;
        Instant at;
    };

    // Shows Settings on a tab (none keeps the last one).
    using ShowSettings = std::function<void(std::optional<std::string> tab)>;

    // `program` gives the chevron's frame to open under; `showSettings` may be empty: the hand-off then
    // only closes the panel.
    static std::shared_ptr<PanelCoordinator> make(std::shared_ptr<const ProgramContext> program,
                                                  ShowSettings showSettings = {});
    PanelCoordinator(const PanelCoordinator&) = delete;
    PanelCoordinator& operator=(const PanelCoordinator&) = delete;

    OverflowPanelController& controller() { return *controller_; }
    const OverflowPanelController& controller() const { return *controller_; }

    // Opens (or re-places) the panel at `anchor`; `byKeyboard` focuses the first cell.
    void open(const StatusBarButton* anchor, bool byKeyboard);
    // Told by the controller of each close.
    void panelDidClose(OverflowPanelController::CloseReason reason);
    // The Settings hand-off: closes the panel and shows the destination's Settings tab.
    void onOpenSettingsHandler(const PanelViewModel::SettingsDestination& destination);

    const std::optional<LastClose>& lastClose() const { return lastClose_; }
    // Set just before `open` to have the panel focus that owner's cell; consumed by the next show.
    std::optional<std::string> pendingFocusOwner;

    [[nodiscard]] Subscription addVisibilityObserver(std::function<void(bool open)> observer,
                                                     Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addOpenObserver(std::function<void()> observer,
                                               Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addCloseObserver(std::function<void()> observer,
                                                Executor executor = Executor::mainLoop());
    // What the last show focused: a keyboard opening, and the owner asked for.
    bool lastShowByKeyboard() const { return lastShowByKeyboard_; }
    const std::optional<std::string>& lastShowFocusOwner() const { return lastShowFocusOwner_; }

private:
    PanelCoordinator(std::shared_ptr<const ProgramContext> program, ShowSettings showSettings);
    void wire();

    std::shared_ptr<const ProgramContext> program_;
    std::unique_ptr<OverflowPanelController> controller_;
    ShowSettings showSettings_;
    std::vector<Subscription> controllerObservations_;
    HandlerList<void(bool open)> visibilityObservers_;
    HandlerList<void()> openObservers_;
    HandlerList<void()> closeObservers_;
    std::optional<LastClose> lastClose_;
    bool lastShowByKeyboard_ = false;
    std::optional<std::string> lastShowFocusOwner_;
};

}  // namespace ombrix
