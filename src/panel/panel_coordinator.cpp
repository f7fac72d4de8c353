#include "panel/panel_coordinator.h"

#include <utility>

#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// The room the panel asks for until its model says otherwise.
constexpr Size kDefaultPanelSize{320, 200};

}  // namespace

std::shared_ptr<PanelCoordinator> PanelCoordinator::make(std::shared_ptr<const ProgramContext> program,
                                                         ShowSettings showSettings) {
    std::shared_ptr<PanelCoordinator> coordinator(
        new PanelCoordinator(std::move(program), std::move(showSettings)));
    coordinator->wire();
    return coordinator;
}

PanelCoordinator::PanelCoordinator(std::shared_ptr<const ProgramContext> program, ShowSettings showSettings)
    : program_(std::move(program)),
      controller_(std::make_unique<OverflowPanelController>()),
      showSettings_(std::move(showSettings)) {}

void PanelCoordinator::wire() {
    std::weak_ptr<PanelCoordinator> weak = weak_from_this();
    // The coordinator's own bookkeeping of a show or a close happens the moment the controller reports
    // it, before anyone reads `lastClose` or the focus of the show.
    controllerObservations_.push_back(controller_->addCloseObserver(
        [weak](OverflowPanelController::CloseReason reason) {
            if (auto self = weak.lock()) {
                self->panelDidClose(reason);
            }
        },
        Executor::immediate()));
    controllerObservations_.push_back(controller_->addShowObserver(
        [weak](bool byKeyboard) {
            if (auto self = weak.lock()) {
                self->lastShowByKeyboard_ = byKeyboard;
                self->lastShowFocusOwner_ = self->pendingFocusOwner;
                self->pendingFocusOwner.reset();
            }
        },
        Executor::immediate()));
}

void PanelCoordinator::open(const StatusBarButton* anchor, bool byKeyboard) {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<Rect> frame = program_->ownStatusItems().screenFrame(anchor);
    if (!frame || frame->isNull() || frame->isEmpty()) {
        frame = Rect(0, 0, 1, 1);
    }
    const bool wasOpen = controller_->isOpen();
    controller_->show(byKeyboard, *frame, kDefaultPanelSize);
    if (!wasOpen && controller_->isOpen()) {
        visibilityObservers_.notify(true);
        openObservers_.notify();
    }
}

void PanelCoordinator::panelDidClose(OverflowPanelController::CloseReason reason) {
    lastClose_ = LastClose{reason, Runtime::current().clock().now()};
    visibilityObservers_.notify(false);
    closeObservers_.notify();
}

void PanelCoordinator::onOpenSettingsHandler(const PanelViewModel::SettingsDestination& destination) {
    controller_->close(OverflowPanelController::CloseReason::programmatic);
    if (showSettings_) {
        showSettings_(destination.settingsTab());
    }
}

Subscription PanelCoordinator::addVisibilityObserver(std::function<void(bool open)> observer,
                                                     Executor executor) {
    return visibilityObservers_.add(std::move(observer), std::move(executor));
}

Subscription PanelCoordinator::addOpenObserver(std::function<void()> observer, Executor executor) {
    return openObservers_.add(std::move(observer), std::move(executor));
}

Subscription PanelCoordinator::addCloseObserver(std::function<void()> observer, Executor executor) {
    return closeObservers_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
