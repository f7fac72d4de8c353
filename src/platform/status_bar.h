// The system status bar and the program's own status items.
//
// Main thread. A status item lives in the bar from `statusItem` until `removeStatusItem` or the end of
// the process; its window is placed by the bar (right to left, by its preferred position kept under
// "NSStatusItem Preferred Position " + autosave name in the program's defaults). The window's frame is
// readable at any time on the main thread and changes when the item or its neighbours change.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/status_bar_button_overlay.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

// The button that draws a status item.
class StatusBarButton {
public:
    virtual ~StatusBarButton() = default;
    virtual std::string title() const = 0;
    virtual void setTitle(std::string title) = 0;
    virtual std::optional<Image> image() const = 0;
    virtual void setImage(std::optional<Image> image) = 0;
    virtual std::string toolTip() const = 0;
    virtual void setToolTip(std::string toolTip) = 0;
    // Called on a left mouse-down in the button (or `performClick`).
    virtual void setAction(std::function<void()> action) = 0;
    virtual void performClick() = 0;
    virtual bool isHighlighted() const = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    // The frame of the button's window in Cocoa coordinates; none while the item has no window.
    virtual std::optional<Rect> windowFrame() const = 0;
    // The window's number in the window list; 0 while it has none.
    virtual uint32_t windowNumber() const = 0;
    // What the button's cell shows while pressed (NSCell's highlight mask); 0 shows nothing.
    virtual uint64_t highlightMask() const = 0;
    virtual void setHighlightMask(uint64_t mask) = 0;
    // Whether Accessibility lists the button as an element of its own.
    virtual bool isAccessibilityElement() const = 0;
    virtual void setAccessibilityElement(bool isElement) = 0;
    // A surface over the button for views of the program's own (see status_bar_button_overlay.h).
    virtual std::shared_ptr<StatusBarButtonOverlay> makeOverlay() = 0;
};

class StatusItem {
public:
    // A length that makes the item as wide as its title or image.
    static constexpr double kVariableLength = -1;

    virtual ~StatusItem() = default;
    virtual double length() const = 0;
    virtual void setLength(double length) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual std::string autosaveName() const = 0;
    // Renames the item; its preferred position is then read under the new name.
    virtual void setAutosaveName(std::string name) = 0;
    // Null once the item was removed.
    virtual StatusBarButton* button() = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual double thickness() const = 0;
    virtual std::shared_ptr<StatusItem> statusItem(double length) = 0;
    virtual void removeStatusItem(const std::shared_ptr<StatusItem>& item) = 0;
};

}  // namespace ombrix
