// PicturesBeforeHidingAdapter: the hiding controller's pictures before hiding, taken by the capture
// coordinator.
//
// Main thread. Holds the coordinator weakly: once it is gone, nothing is pictured and there is no wait
// to end. While the pictures are taken the coordinator is kept, so a wait the controller awaits always
// finishes.
#pragma once

#include <memory>

#include "hiding/controller/pictures_before_hiding.h"

namespace ombrix {

class CaptureCoordinator;

class PicturesBeforeHidingAdapter final : public PicturesBeforeHiding {
public:
    explicit PicturesBeforeHidingAdapter(std::weak_ptr<CaptureCoordinator> coordinator);

    Task<void> captureBeforeHiding(std::set<std::string> ownerIDs, std::set<std::string> itemKeys) override;
    void endBeforeHidingWait() override;

private:
    std::weak_ptr<CaptureCoordinator> coordinator_;
};

}  // namespace ombrix
