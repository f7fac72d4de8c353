// Screen capture in the simulated Mac: shareable content from the window server's windows, displays and
// running applications, and screenshots drawn by the compositor.
//
// A single-window shot of a status window shows the item alone over transparency; of the "Menubar"
// window, the bar as the display shows it; of any other window, the display inside its frame. A display
// shot leaves out the windows and status items of the processes the filter excludes. From macOS 26 a
// status window that is not on screen is refused with -3811. Without Screen Recording permission every
// call is declined (-3801). The switches of `SimScreenCaptureSwitches` add the failures tests need.
//
// Thread-safe: the model is read under its lock, and pictures are drawn outside it by this adaptor's own
// compositor, one at a time.
#pragma once

#include <memory>
#include <mutex>

#include "platform/screen_capture.h"
#include "sim/compositor.h"

namespace ombrix {

class SimModel;

class SimScreenCapture final : public ScreenCapture {
public:
    // Codes of failures the window server has no own code for: a window that is gone, and a shot that
    // failed (a switch).
    static constexpr int kNoSuchWindowCode = -3815;
    static constexpr int kShotFailedCode = -3805;

    explicit SimScreenCapture(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::variant<ShareableContent, ScreenCaptureError> shareableContent(bool excludingDesktopWindows,
                                                                        bool onScreenWindowsOnly) override;
    double pointPixelScale(const ContentFilter& filter) const override;
    std::variant<Image, ScreenCaptureError> captureImage(
        const ContentFilter& filter, const ScreenshotConfiguration& configuration) override;

private:
    std::shared_ptr<SimModel> model_;
    std::mutex compositorMutex_;
    Compositor compositor_;
};

}  // namespace ombrix
