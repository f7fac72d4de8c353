// The chevron's proxy pictures and its length.
#include <algorithm>

#include "panel/chevron/chevron_badge_geometry.h"
#include "panel/chevron/status_item_controller.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix {

void StatusItemController::setProxies(std::vector<ChevronProxy> proxies) {
    requestedProxies_ = std::move(proxies);
    if (sameProxyLayout(requestedProxies_, proxyView_->proxies())) {
        // Same keys and widths: new pictures, and the bar does not move.
        proxyView_->setProxies(requestedProxies_);
        return;
    }
    proxyView_->refreshProxies(requestedProxies_);
    refreshLength();
}

std::optional<Rect> StatusItemController::proxyScreenFrame(const std::string& key) const {
    const std::vector<ChevronProxy>& laidOut = proxyView_->proxies();
    std::optional<size_t> index;
    for (size_t i = 0; i < laidOut.size(); ++i) {
        if (laidOut[i].key == key) {
            index = i;
            break;
        }
    }
    const bool requested = std::any_of(requestedProxies_.begin(), requestedProxies_.end(),
                                       [&](const ChevronProxy& proxy) { return proxy.key == key; });
    StatusBarButton* b = button();
    std::optional<Rect> window = b ? b->windowFrame() : std::nullopt;
    if (!index || !requested || !window) {
        return std::nullopt;
    }
    const Rect bounds(Point{}, window->size);
    const std::vector<Rect> frames = proxyView_->proxyFrames(bounds);
    if (*index >= frames.size()) {
        return std::nullopt;
    }
    const Rect& frame = frames[*index];
    const Rect grown = bounds.insetBy(-0.5, -0.5);
    if (frame.minX() < grown.minX() || frame.maxX() > grown.maxX() || frame.minY() < grown.minY() ||
        frame.maxY() > grown.maxY()) {
        return std::nullopt;
    }
    return frame.offsetBy(window->minX(), window->minY());
}

bool StatusItemController::hidingIsApplying() const {
    return connected_ && environment_.hiding && environment_.hiding->isApplying();
}

void StatusItemController::refreshLength() {
    if (!statusItem_) {
        return;
    }
    // 1. While the divider applies, the length waits until it is done.
    if (usesSeparatorMechanism() && hidingIsApplying()) {
        deferLength();
        return;
    }
    // 2. A deferred length change is overtaken by this one.
    if (lengthTask_) {
        lengthTask_->cancel();
        lengthTask_.reset();
    }
    program_->ownStatusItems().setChevronLengthPending(false);
    // 3. The length and picture width before the change, to tell whether the bar moved.
    StatusBarButton* b = button();
    const double oldLength = statusItem_->length();
    auto imageWidth = [b] {
        std::optional<Image> image = b ? b->image() : std::nullopt;
        return image ? image->pointWidth() : 0.0;
    };
    const double oldWidth = imageWidth();
    // 4. The proxies take their places beside the chevron.
    proxyView_->setProxies(requestedProxies_);
    const double proxies = totalProxyWidth(requestedProxies_);
    // 5. Redraw the button.
    setButtonPicture(buttonImage(std::nullopt));
    markViewsNeedDisplay();
    // 6. The item takes the length its picture asks for.
    statusItem_->setLength(StatusItem::kVariableLength);
    // 7. A count or an icon keeps the room of the widest count, so the bar does not move as it counts.
    if (hasFixedLength_ && b) {
        std::optional<Image> shown = b->image();
        const bool shownIsTemplate = b->imageIsTemplate();
        setButtonPicture(composedImage(false));
        const double fitting = b->fittingWidth();
        b->setImageIsTemplate(shownIsTemplate);
        b->setImage(shown);
        if (fitting > 0) {
            const double label =
                chevronCountTextLine("99+", render::Color::black(), *measurer_).imageBounds.width();
            statusItem_->setLength(proxies + chevronCountPillSize(fitting, label));
        }
    }
    // 8. The program's own items learn how much room the proxies take.
    program_->ownStatusItems().setChevronProxyWidth(proxies);
    // 9. Below macOS 27 a change of the chevron's width moves the divider's neighbours: note it as the
    // program's own.
    if (usesSeparatorMechanism() && (statusItem_->length() != oldLength || imageWidth() != oldWidth)) {
        program_->ownChange().note();
    }
}

void StatusItemController::deferLength() {
    if (lengthTask_) {
        return;
    }
    program_->ownStatusItems().setChevronLengthPending(true);
    lengthTask_ = spawn(waitForApplyEnd(weak_from_this()));
}

Task<void> StatusItemController::waitForApplyEnd(std::weak_ptr<StatusItemController> weak) {
    // Polled rather than observed: an apply ends once, and the bar must not move while it runs.
    while (true) {
        if (co_await isCancelled()) {
            co_return;
        }
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        const bool applying = self->hidingIsApplying();
        self.reset();
        if (!applying) {
            break;
        }
        if (!co_await sleepFor(kLengthPoll)) {
            co_return;
        }
    }
    if (co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->lengthTask_.reset();
        self->refreshLength();
    }
}

}  // namespace ombrix
