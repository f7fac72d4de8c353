#include "hiding/shield_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "hiding/own_event_tag.h"
#include "runtime/image.h"

namespace ombrix {

namespace {

// A one-point picture of the background colour.
Image backgroundPicture() {
    const auto alpha = static_cast<uint8_t>(std::lround(std::max(1.0, ShieldPanel::kBackgroundAlpha * 255)));
    ImageResult made = Image::fromPixels(1, 1, std::vector<uint8_t>{0, 0, 0, alpha});
    return made.ok() ? std::move(*made.image) : Image();
}

}  // namespace

ShieldPanel::ShieldPanel(Windows& windows, std::function<void(uint64_t)> onOwnPress)
    : window_(windows.makeWindow(Rect(), WindowStyleMask::nonactivatingPanel)),
      onOwnPress_(std::move(onOwnPress)) {
    window_->setLevel(WindowLevel::status + 1);
    window_->setPicture(backgroundPicture());
    window_->setHasShadow(false);
    window_->setIgnoresMouseEvents(false);
    window_->setHidesOnDeactivate(false);
    window_->setCollectionBehavior(kCollectionBehavior);
    window_->setCanBecomeKey(false);
    // The panel lives as long as the process: its handler may refer to it without holding it.
    window_->setEventHandler([this](const Event& event) { sendEvent(event); });
}

void ShieldPanel::sendEvent(const Event& event) {
    if (event.type == EventType::leftMouseDown && event.quartz &&
        event.quartz->sourceUserData == kOwnEventTag && onOwnPress_) {
        onOwnPress_(event.quartz->timestamp);
    }
}

}  // namespace ombrix
