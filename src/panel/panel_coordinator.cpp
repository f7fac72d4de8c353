#include "panel/panel_coordinator.h"

#include <utility>

#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// The room the panel asks for until its model says otherwise.
constexpr Size kDefaultPanelSize{320, 200};

}  // namespace

std::shared_ptr<PanelCoordinator> PanelCoordinator::make(std::shared_ptr<const ProgramContext> program) {
    std::shared_ptr<PanelCoordinator> coordinator(new PanelCoordinator(std::move(program)));
    coordinator->wire();
    return coordinator;
}

PanelCoordinator::PanelCoordinator(std::shared_ptr<const ProgramContext> program)
    : program_(std::move(program)), controller_(std::make_unique<OverflowPanelController>()) {}

void PanelCoordinator::wire() {
    std::weak_ptr<PanelCoordinator> weak = weak_from_this();
    controller_->onClose = [weak](OverflowPanelController::CloseReason reason) {
        if (auto self = weak.lock()) {
            self->panelDidClose(reason);
        }
    };
    controller_->onShow = [weak](bool byKeyboard) {
        if (auto self = weak.lock()) {
            self->lastShowByKeyboard_ = byKeyboard;
            self->lastShowFocusOwner_ = self->pendingFocusOwner;
            self->pendingFocusOwner.reset();
        }
    };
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
        if (onVisibilityChange) {
            onVisibilityChange(true);
        }
        if (onOpen) {
            onOpen();
        }
    }
}

void PanelCoordinator::panelDidClose(OverflowPanelController::CloseReason reason) {
    lastClose_ = LastClose{reason, Runtime::current().clock().now()};
    if (onVisibilityChange) {
        onVisibilityChange(false);
    }
    if (onClose) {
        onClose();
    }
}

void PanelCoordinator::onOpenSettingsHandler(const PanelViewModel::SettingsDestination& destination) {
    controller_->close(OverflowPanelController::CloseReason::programmatic);
    if (showSettings) {
        showSettings(destination.settingsTab());
    }
}

}  // namespace ombrix
