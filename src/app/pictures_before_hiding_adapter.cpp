/*
 * Adapts the capture coordinator to the hiding controller's pictures-before-hiding interface,
 * finding the coordinator through a lookup on each call; both calls do nothing while the lookup
 * yields none.
 */
#include "app/pictures_before_hiding_adapter.h"

#include "pictures/capture_coordinator.h"

namespace ombrix {

PicturesBeforeHidingAdapter::PicturesBeforeHidingAdapter(std::weak_ptr<CaptureCoordinator> coordinator)
    : coordinator_([weak = std::move(coordinator)] { return weak.lock(); }) {}

PicturesBeforeHidingAdapter::PicturesBeforeHidingAdapter(Lookup coordinator)
    : coordinator_(std::move(coordinator)) {}

Task<void> PicturesBeforeHidingAdapter::captureBeforeHiding(std::set<std::string> ownerIDs,
                                                            std::set<std::string> itemKeys) {
    const std::shared_ptr<CaptureCoordinator> coordinator = coordinator_();
    if (!coordinator) {
        co_return;
    }
    (void)co_await coordinator->captureBeforeHiding(std::move(ownerIDs), std::move(itemKeys));
}

void PicturesBeforeHidingAdapter::endBeforeHidingWait() {
    if (const std::shared_ptr<CaptureCoordinator> coordinator = coordinator_()) {
        coordinator->endBeforeHidingWait();
    }
}

}  // namespace ombrix
