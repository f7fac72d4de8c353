#include "opening/opened_item_pictures.h"

#include <utility>

#include "runtime/runtime.h"

namespace ombrix {

std::optional<TaskHandle> OpenedItemPictures::start(const MenuBarItem& item, std::optional<Instant> drawnAt,
                                                    bool quiet, bool unitOpen) const {
    const std::shared_ptr<CaptureCoordinator> coordinator = coordinator_ ? coordinator_() : nullptr;
    if (!coordinator || quiet) {
        return std::nullopt;
    }
    return spawn(coordinator->captureOpenedItem(item, drawnAt, unitOpen));
}

Task<void> OpenedItemPictures::picture(MenuBarItem item, std::optional<Instant> drawnAt, bool quiet,
                                       bool unitOpen) const {
    const std::shared_ptr<CaptureCoordinator> coordinator = coordinator_ ? coordinator_() : nullptr;
    if (!coordinator || quiet) {
        co_return;
    }
    const Instant now = Runtime::current().clock().now();
    // On macOS 27 an icon hides again as soon as its lease ends, so a picture of an icon only just drawn
    // must be finished first; awaited here, it shares the hold's cancellation.
    if (flags_.usesRestrictionService() && (!drawnAt || now - *drawnAt < kFreshlyDrawn)) {
        co_await coordinator->captureOpenedItem(std::move(item), drawnAt, unitOpen);
        co_return;
    }
    start(item, drawnAt, quiet, unitOpen);
}

}  // namespace ombrix
