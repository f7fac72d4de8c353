// OwnStatusItems: the program's own status items as every reader of the bar needs them: the chevron and
// the divider (each set once by its owner when it creates the item) and the width of the proxy icons the
// chevron draws beside its glyph. One per running program, in its `ProgramContext`.
//
// Main thread only: the values are written by their owners and read by everyone on the main thread. The
// items are held weakly, so an item that was removed reads as absent.
#pragma once

#include <memory>
#include <optional>

#include "platform/status_bar.h"
#include "runtime/geometry.h"

namespace ombrix {

class ScreenGeometry;

class OwnStatusItems {
public:
    OwnStatusItems() = default;
    OwnStatusItems(const OwnStatusItems&) = delete;
    OwnStatusItems& operator=(const OwnStatusItems&) = delete;

    std::shared_ptr<StatusItem> chevronItem() const;
    void setChevronItem(const std::shared_ptr<StatusItem>& item);
    std::shared_ptr<StatusItem> separatorItem() const;
    void setSeparatorItem(const std::shared_ptr<StatusItem>& item);
    // The total width of the proxy icons drawn at the chevron button's leading side; 0 without any.
    double chevronProxyWidth() const;
    void setChevronProxyWidth(double width);
    // Whether a change of the chevron's length waits for the hiding controller to finish applying.
    bool chevronLengthPending() const;
    void setChevronLengthPending(bool pending);

    // The button's window frame in Cocoa coordinates; for the chevron's button with proxy icons narrower
    // than the frame, only the part that shows the chevron glyph.
    std::optional<Rect> screenFrame(const StatusBarButton* button) const;

    // The item's button window frame in window-server coordinates, when the item is present and visible
    // and its button has a window higher than 0; none otherwise.
    static std::optional<Rect> buttonWindowFrame(const std::shared_ptr<StatusItem>& item,
                                                 const ScreenGeometry& geometry);

private:
    std::weak_ptr<StatusItem> chevron_;
    std::weak_ptr<StatusItem> separator_;
    double proxyWidth_ = 0;
    bool lengthPending_ = false;
};

}  // namespace ombrix
