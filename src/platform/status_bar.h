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

#include "platform/appearance.h"
#include "platform/menu.h"
#include "platform/status_bar_button_overlay.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/subscription.h"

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
    // Whether the image is a template, drawn in the bar's text colour.
    virtual bool imageIsTemplate() const = 0;
    virtual void setImageIsTemplate(bool isTemplate) = 0;
    // The dimmed look of a button with nothing to offer.
    virtual bool appearsDisabled() const = 0;
    virtual void setAppearsDisabled(bool disabled) = 0;
    // What VoiceOver reads: the label, the value (none: no value) and whether it shows as expanded.
    virtual std::string accessibilityLabel() const = 0;
    virtual void setAccessibilityLabel(std::string label) = 0;
    virtual std::optional<std::string> accessibilityValue() const = 0;
    virtual void setAccessibilityValue(std::optional<std::string> value) = 0;
    virtual bool isAccessibilityExpanded() const = 0;
    virtual void setAccessibilityExpanded(bool expanded) = 0;
    // Where the cell draws its image within the button's bounds (origin bottom-left); empty without one.
    virtual Rect imageRect() const = 0;
    // The width the button needs for its title and image.
    virtual double fittingWidth() const = 0;
    // The appearance the button draws in: the menu bar's, which follows the wallpaper and the setting.
    virtual AppearanceName effectiveAppearance() const = 0;
    // Called on the main loop whenever `effectiveAppearance` may have changed, until the subscription
    // ends. A button whose appearance never changes calls nobody.
    [[nodiscard]] virtual Subscription observeEffectiveAppearance(std::function<void()> /*handler*/) {
        return Subscription();
    }
};

// One expanded-interface session of a status item (macOS 27): from the item's activation until the
// program cancels it or macOS ends it.
class ExpandedInterfaceSession {
public:
    virtual ~ExpandedInterfaceSession() = default;
    virtual void cancel() = 0;
};

// Told of a status item's expanded-interface sessions (macOS 27), on the main loop.
class ExpandedInterfaceDelegate {
public:
    virtual ~ExpandedInterfaceDelegate() = default;
    virtual void didBeginExpandedInterfaceSession(std::shared_ptr<ExpandedInterfaceSession> session) = 0;
    virtual void didEndExpandedInterfaceSession(bool animated) = 0;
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
    // The menu attached to the item: while one is, a click on the button (or `performClick`) opens it
    // and tracks it instead of the action. Menus here are asynchronous (menus.h): the open returns at
    // once and the delegate hears of the close later.
    virtual std::shared_ptr<Menu> menu() const = 0;
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
    // macOS 27: whether the item answers "setExpandedInterfaceDelegate:"; with a delegate set, an
    // activation begins a session instead of running the button's action.
    virtual bool respondsToExpandedInterface() const = 0;
    virtual void setExpandedInterfaceDelegate(std::weak_ptr<ExpandedInterfaceDelegate> delegate) = 0;
    // The session under way ("expandedInterfaceSession"), or none.
    virtual std::shared_ptr<ExpandedInterfaceSession> expandedInterfaceSession() const = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual double thickness() const = 0;
    virtual std::shared_ptr<StatusItem> statusItem(double length) = 0;
    virtual void removeStatusItem(const std::shared_ptr<StatusItem>& item) = 0;
};

}  // namespace ombrix
