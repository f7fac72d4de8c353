#include "menubar/own_status_items.h"

#include "menubar/screen_geometry.h"
#include "runtime/main_thread.h"

namespace ombrix::OwnStatusItems {

namespace {

struct Globals {
    std::weak_ptr<StatusItem> chevron;
    std::weak_ptr<StatusItem> separator;
    double proxyWidth = 0;
    bool lengthPending = false;
};

Globals& globals() {
    static Globals g;
    return g;
}

}  // namespace

std::shared_ptr<StatusItem> chevronItem() {
    OMBRIX_ASSERT_MAIN_THREAD();
    return globals().chevron.lock();
}

void setChevronItem(const std::shared_ptr<StatusItem>& item) {
    OMBRIX_ASSERT_MAIN_THREAD();
    globals().chevron = item;
}

std::shared_ptr<StatusItem> separatorItem() {
    OMBRIX_ASSERT_MAIN_THREAD();
    return globals().separator.lock();
}

void setSeparatorItem(const std::shared_ptr<StatusItem>& item) {
    OMBRIX_ASSERT_MAIN_THREAD();
    globals().separator = item;
}

double chevronProxyWidth() {
    OMBRIX_ASSERT_MAIN_THREAD();
    return globals().proxyWidth;
}

void setChevronProxyWidth(double width) {
    OMBRIX_ASSERT_MAIN_THREAD();
    globals().proxyWidth = width;
}

bool chevronLengthPending() {
    OMBRIX_ASSERT_MAIN_THREAD();
    return globals().lengthPending;
}

void setChevronLengthPending(bool pending) {
    OMBRIX_ASSERT_MAIN_THREAD();
    globals().lengthPending = pending;
}

std::optional<Rect> buttonWindowFrame(const std::shared_ptr<StatusItem>& item,
                                      const ScreenGeometry& geometry) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!item || !item->isVisible()) {
        return std::nullopt;
    }
    StatusBarButton* button = item->button();
    std::optional<Rect> frame = button ? button->windowFrame() : std::nullopt;
    if (!frame || !(frame->height() > 0)) {
        return std::nullopt;
    }
    return geometry.toAX(*frame);
}

std::optional<Rect> screenFrame(const StatusBarButton* button) {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<Rect> frame = button ? button->windowFrame() : std::nullopt;
    if (!frame) {
        return std::nullopt;
    }
    std::shared_ptr<StatusItem> chevron = chevronItem();
    double w = chevronProxyWidth();
    if (chevron && chevron->button() == button && w > 0 && frame->width() > w) {
        return Rect(frame->minX() + w, frame->minY(), frame->width() - w, frame->height());
    }
    return frame;
}

}  // namespace ombrix::OwnStatusItems
