// ChevronHidingAdapter: the chevron's view of the hiding controller.
//
// Main thread. Every read goes to the controller's observed properties, so the chevron's refreshes
// re-run when they change. Holds the controller weakly: once it is gone, hiding reads as paused.
#pragma once

#include <memory>

#include "panel/chevron/chevron_hiding.h"

namespace ombrix {

class HidingController;

class ChevronHidingAdapter final : public ChevronHiding {
public:
    explicit ChevronHidingAdapter(std::weak_ptr<HidingController> controller);

    bool isApplying() const override;
    std::optional<Pause> pause() const override;
    std::string statusLine(bool namesSingleSystemItem) const override;
    bool offersResume() const override;
    int hiddenRunningAppCount() const override;
    int hiddenSystemItemCount() const override;
    void pauseByUser() override;
    void resume() override;
    void noteUserChange(const std::string& reason) override;

private:
    std::weak_ptr<HidingController> controller_;
};

}  // namespace ombrix
