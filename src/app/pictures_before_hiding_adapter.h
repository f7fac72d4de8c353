// PicturesBeforeHidingAdapter: the hiding controller's pictures before hiding, taken by the capture
// coordinator.
//
// Main thread. Holds the coordinator weakly, or finds it through a lookup when the controller is built
// before the coordinator: while there is none, nothing is pictured and there is no wait to end. While the
// pictures are taken the coordinator is kept, so a wait the controller awaits always finishes.
#pragma once

#include <functional>
#include <memory>

#include "hiding/controller/pictures_before_hiding.h"

namespace ombrix {

class CaptureCoordinator;

class PicturesBeforeHidingAdapter final : public PicturesBeforeHiding {
public:
    using Lookup = std::function<std::shared_ptr<CaptureCoordinator>()>;

    explicit PicturesBeforeHidingAdapter(std::weak_ptr<CaptureCoordinator> coordinator);
    explicit PicturesBeforeHidingAdapter(Lookup coordinator);

    Task<void> captureBeforeHiding(std::set<std::string> ownerIDs, std::set<std::string> itemKeys) override;
    void endBeforeHidingWait() override;

private:
    Lookup coordinator_;
};

}  // namespace ombrix
