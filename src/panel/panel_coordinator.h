// PanelCoordinator: opens the panel at the chevron's button and hands closes and the Settings hand-off
// on. One instance for the life of the process, on the main thread; the panel's phase lives in its
// controller.
//
// Opening places the panel under the anchor button's frame (trimmed for the chevron's proxy pictures),
// or under the pointer point `pointerAnchor` when the button has no usable frame. A newly opened panel
// calls `onVisibilityChange(true)` and `onOpen`; a re-show of an open panel calls neither. Every close
// the controller reports records `lastClose` and calls `onVisibilityChange(false)` and `onClose`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "menubar/program_context.h"
#include "panel/overflow_panel_controller.h"
#include "panel/panel_view_model.h"
#include "platform/status_bar.h"
#include "runtime/clock.h"

namespace ombrix {

class PanelCoordinator : public std::enable_shared_from_this<PanelCoordinator> {
public:
    struct LastClose {
        OverflowPanelController::CloseReason reason;
        Instant at;
    };

    // `program` gives the chevron's frame to open under.
    static std::shared_ptr<PanelCoordinator> make(std::shared_ptr<const ProgramContext> program);
    PanelCoordinator(const PanelCoordinator&) = delete;
    PanelCoordinator& operator=(const PanelCoordinator&) = delete;

    OverflowPanelController& controller() { return *controller_; }
    const OverflowPanelController& controller() const { return *controller_; }

    // Opens (or re-places) the panel at `anchor`; `byKeyboard` focuses the first cell.
    void open(const StatusBarButton* anchor, bool byKeyboard);
    // Wired to the controller's `onClose`.
    void panelDidClose(OverflowPanelController::CloseReason reason);
    // The Settings hand-off: closes the panel and shows the destination's Settings tab.
    void onOpenSettingsHandler(const PanelViewModel::SettingsDestination& destination);

    const std::optional<LastClose>& lastClose() const { return lastClose_; }
    // Set just before `open` to have the panel focus that owner's cell; consumed by the next show.
    std::optional<std::string> pendingFocusOwner;

    std::function<void(bool open)> onVisibilityChange;
    std::function<void()> onOpen;
    std::function<void()> onClose;
    // Shows Settings on a tab (none keeps the last one).
    std::function<void(std::optional<std::string> tab)> showSettings;
    // What the last show focused: a keyboard opening, and the owner asked for.
    bool lastShowByKeyboard() const { return lastShowByKeyboard_; }
    const std::optional<std::string>& lastShowFocusOwner() const { return lastShowFocusOwner_; }

private:
    explicit PanelCoordinator(std::shared_ptr<const ProgramContext> program);
    void wire();

    std::shared_ptr<const ProgramContext> program_;
    std::unique_ptr<OverflowPanelController> controller_;
    std::optional<LastClose> lastClose_;
    bool lastShowByKeyboard_ = false;
    std::optional<std::string> lastShowFocusOwner_;
};

}  // namespace ombrix
