#include "panel/overflow_panel_controller.h"

#include "runtime/log.h"
#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

const Logger& panelLog() {
    static const Logger log("com.velmorn.ombrix", "panel");
    return log;
}

}  // namespace

std::string_view OverflowPanelController::rawValue(CloseReason reason) {
    switch (reason) {
        case CloseReason::outsideClick:
            return "outsideClick";
        case CloseReason::chevron:
            return "chevron";
        case CloseReason::escape:
            return "escape";
        case CloseReason::activatedCell:
            return "activatedCell";
        case CloseReason::spaceChanged:
            return "spaceChanged";
        case CloseReason::screenChanged:
            return "screenChanged";
        case CloseReason::otherMenu:
            return "otherMenu";
        case CloseReason::programmatic:
            return "programmatic";
    }
    return "programmatic";
}

void OverflowPanelController::show(bool byKeyboard, const Rect& anchor, const Size& /*size*/) {
    OMBRIX_ASSERT_MAIN_THREAD();
    anchor_ = anchor;
    if (phase_ != Phase::open) {
        ++generation_;
        phase_ = Phase::open;
        fade_.cancel();
    }
    showObservers_.notify(byKeyboard);
}

void OverflowPanelController::close(CloseReason reason) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (phase_ != Phase::open) {
        return;
    }
    const int64_t generation = ++generation_;
    phase_ = Phase::closing;
    panelLog().debug("closed: {}", rawValue(reason));
    fade_ = Runtime::current().mainLoop().schedule(kFadeOut, [this, generation] {
        if (generation_ == generation && phase_ == Phase::closing) {
            phase_ = Phase::hidden;
        }
    });
    closeObservers_.notify(reason);
}

Subscription OverflowPanelController::addCloseObserver(std::function<void(CloseReason)> observer,
                                                       Executor executor) {
    return closeObservers_.add(std::move(observer), std::move(executor));
}

Subscription OverflowPanelController::addShowObserver(std::function<void(bool byKeyboard)> observer,
                                                      Executor executor) {
    return showObservers_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
