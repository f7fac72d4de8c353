/*
 * Main-thread accessors for the program's chevron and divider items and two chevron values, plus
 * two frame helpers built on them. Each accessor asserts the main thread before touching its
 * field. The item getters lock the weak references, so a destroyed item comes back as a null
 * pointer. `buttonWindowFrame` flips a visible item's button frame through the screen geometry,
 * while `screenFrame` trims the proxy icons off the chevron's own button frame.
 */
#include "menubar/own_status_items.h"

#include "menubar/screen_geometry.h"
#include "runtime/main_thread.h"

namespace ombrix {

std::shared_ptr<StatusItem> OwnStatusItems::chevronItem() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    return chevron_.lock();
}

void OwnStatusItems::setChevronItem(const std::shared_ptr<StatusItem>& item) {
    OMBRIX_ASSERT_MAIN_THREAD();
    chevron_ = item;
}

std::shared_ptr<StatusItem> OwnStatusItems::separatorItem() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    return separator_.lock();
}

void OwnStatusItems::setSeparatorItem(const std::shared_ptr<StatusItem>& item) {
    OMBRIX_ASSERT_MAIN_THREAD();
    separator_ = item;
}

double OwnStatusItems::chevronProxyWidth() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    return proxyWidth_;
}

void OwnStatusItems::setChevronProxyWidth(double width) {
    OMBRIX_ASSERT_MAIN_THREAD();
    proxyWidth_ = width;
}

bool OwnStatusItems::chevronLengthPending() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    return lengthPending_;
}

void OwnStatusItems::setChevronLengthPending(bool pending) {
    OMBRIX_ASSERT_MAIN_THREAD();
    lengthPending_ = pending;
}

std::optional<Rect> OwnStatusItems::buttonWindowFrame(const std::shared_ptr<StatusItem>& item,
                                                      const ScreenGeometry& geometry) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!item || !item->isVisible()) {
        return std::nullopt;
    }
    StatusBarButton* button = item->button();
    std::optional<Rect> frame = button ? button->windowFrame() : std::nullopt;
    // A frame whose height is zero, negative or NaN fails the positive test and reads as none.
    if (!frame || !(frame->height() > 0)) {
        return std::nullopt;
    }
    return geometry.toAX(*frame);
}

std::optional<Rect> OwnStatusItems::screenFrame(const StatusBarButton* button) const {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<Rect> frame = button ? button->windowFrame() : std::nullopt;
    if (!frame) {
        return std::nullopt;
    }
    std::shared_ptr<StatusItem> chevron = chevronItem();
    double w = proxyWidth_;
    // Example: a chevron frame at x 500 that is 60 wide, with 40 points of proxies, gives x 540
    // and width 20; a frame no wider than the proxies comes back whole.
    if (chevron && chevron->button() == button && w > 0 && frame->width() > w) {
        return Rect(frame->minX() + w, frame->minY(), frame->width() - w, frame->height());
    }
    return frame;
}

}  // namespace ombrix
