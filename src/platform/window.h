// One of the program's windows or panels: where it stands, how it looks to the window server, and what
// it shows and hears.
//
// Main thread only. Made by `Windows::makeWindow`; the caller owns it (a window that is no longer held
// leaves the screen, as a closed window does). Frames are Cocoa rectangles (origin at the first screen's
// bottom-left, y up). A window has no number until it is first shown; from then on its number is
// positive and stable, and while it is shown the window list lists it with the program's pid, its level,
// bounds and alpha.
//
// The content is a picture and an event handler: the view layer's hosting view draws its views into
// the window's picture (at `backingScaleFactor`) and takes the window's events. Events reach the handler
// on the main loop, never inside the call that caused them. Key status: at most one window of the
// program is key; `makeKeyAndOrderFront` makes a window key when it can become key (a titled window, or
// one told `setCanBecomeKey(true)`, as a panel subclass answers). Making a window key activates the
// program unless the window is a non-activating panel. Notifications are delivered on the main loop in
// the order the changes happened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appearance.h"
#include "platform/displays.h"
#include "platform/dragging_info.h"
#include "platform/event.h"
#include "platform/window_accessibility.h"
#include "platform/window_list.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/subscription.h"

namespace ombrix {

namespace WindowStyleMask {
inline constexpr uint64_t borderless = 0;
inline constexpr uint64_t titled = 1 << 0;
inline constexpr uint64_t closable = 1 << 1;
inline constexpr uint64_t miniaturizable = 1 << 2;
inline constexpr uint64_t resizable = 1 << 3;
inline constexpr uint64_t utilityWindow = 1 << 4;
inline constexpr uint64_t nonactivatingPanel = 1 << 7;
inline constexpr uint64_t fullSizeContentView = 1 << 15;
}  // namespace WindowStyleMask

// How a window behaves across Spaces and full screen (NSWindowCollectionBehavior bits).
namespace WindowCollectionBehavior {
inline constexpr uint64_t canJoinAllSpaces = 1 << 0;
// Shown while it is open on another Space, the window comes to the active Space instead of the Mac
// switching to the window's Space.
inline constexpr uint64_t moveToActiveSpace = 1 << 1;
inline constexpr uint64_t fullScreenNone = 1 << 9;
}  // namespace WindowCollectionBehavior

// Window levels the program uses (CGWindowLevelForKey).
namespace WindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int mainMenu = 24;
inline constexpr int status = 25;
inline constexpr int popUpMenu = 101;
}  // namespace WindowLevel

// How an animation's progress follows its time.
enum class AnimationTiming { linear, easeIn, easeOut, easeInEaseOut };

// One animation group of a window (an animation context over the window's animator): the values the
// window moves to over `duration`, each following `timing`. A value left none is not animated.
struct WindowAnimation {
    Duration duration{};
    AnimationTiming timing = AnimationTiming::linear;
    std::optional<double> alpha;
    std::optional<Rect> frame;
};

// A cross-fade of part of a window's content: for `duration`, what the window showed when the fade was
// added fades out over `rect` (window points from its top-left) above what it shows now. A fade added
// under the key of one still running replaces it.
struct WindowCrossFade {
    std::string key;
    Duration duration{};
    Rect rect;
    bool operator==(const WindowCrossFade&) const = default;
};

// The translucent material behind a window's content: Liquid Glass from macOS 26, the visual-effect
// view before it.
struct WindowMaterial {
    enum class Kind { glass, visualEffect };
    enum class GlassStyle { regular, clear };
    // sRGB, 0...1.
    struct Tint {
        double red = 0, green = 0, blue = 0, alpha = 1;
        bool operator==(const Tint&) const = default;
    };
    // The visual-effect view's popover material.
    static constexpr int kPopoverMaterial = 6;

    Kind kind = Kind::visualEffect;
    // Glass only.
    GlassStyle glassStyle = GlassStyle::regular;
    std::optional<Tint> glassTint;
    // Visual effect only: the material number and whether it blends what lies behind the window (else
    // what lies within it).
    int visualEffectMaterial = kPopoverMaterial;
    bool blendsBehindWindow = true;
    double cornerRadius = 0;

    // How the material shows over what lies behind it, drawn as one colour: a pale frosted wash in the
    // light appearance, a dark one in the dark; clear glass lets more of what lies behind through. A view
    // that stands for the material inside another window's views draws this too.
    static constexpr Tint kLightFrost{0.95, 0.95, 0.96, 0.85};
    static constexpr Tint kDarkFrost{0.17, 0.17, 0.18, 0.85};
    static constexpr double kClearGlassAlpha = 0.35;
    Tint look(bool isDark) const {
        Tint tint = isDark ? kDarkFrost : kLightFrost;
        if (kind == Kind::glass && glassStyle == GlassStyle::clear) {
            tint.alpha = kClearGlassAlpha;
        }
        return tint;
    }

    bool operator==(const WindowMaterial&) const = default;
};

enum class WindowNotification {
    didBecomeKey,
    didResignKey,
    willClose,
    didChangeScreen,
    didResize,
    didMiniaturize,
    didDeminiaturize,
    // The window came on screen or left it (ordered in or out, miniaturised or back, closed): content
    // that skipped drawing while it was away draws now.
    didChangeOcclusionState
};

// How a titled window's toolbar sits with its title (NSWindowToolbarStyle).
enum class ToolbarStyle { automatic, expanded, preference, unified, unifiedCompact };
enum class ToolbarDisplayMode { iconAndLabel, iconOnly, labelOnly };

// One item of a window's toolbar, as its delegate made it; `identifier` equal to
// `Toolbar::kFlexibleSpace` is a flexible space, which shares the room the other items leave.
struct ToolbarItem {
    std::string identifier;
    std::string label;
    // A symbol's name (SF Symbols).
    std::string symbolName;

    bool operator==(const ToolbarItem&) const = default;
};

// A window's toolbar: its items in order, which of them stay selected once clicked, and how they show.
struct Toolbar {
    static constexpr const char* kFlexibleSpace = "NSToolbarFlexibleSpaceItem";

    std::string identifier;
    std::vector<ToolbarItem> items;
    std::vector<std::string> selectableIdentifiers;
    ToolbarDisplayMode displayMode = ToolbarDisplayMode::iconAndLabel;
    bool allowsUserCustomization = false;
    bool autosavesConfiguration = false;

    bool operator==(const Toolbar&) const = default;
};

// Called with the identifier of the toolbar item the person clicked (its action), on the main loop.
using ToolbarAction = std::function<void(const std::string& identifier)>;

class Window {
public:
    virtual ~Window() = default;

    // 0 until the window is first shown.
    virtual WindowNumber windowNumber() const = 0;
    virtual uint64_t styleMask() const = 0;
    virtual std::string title() const = 0;
    virtual void setTitle(std::string title) = 0;

    // ---- geometry
    virtual Rect frame() const = 0;
    // Child windows move along by the same distance.
    virtual void setFrame(const Rect& frame) = 0;
    // The frame stored under this name ("NSWindow Frame " + name in the program's defaults) is taken
    // now when there is one, and every later frame is stored there. False when no frame was stored.
    virtual bool setFrameAutosaveName(const std::string& name) = 0;
    // Centres the window on the screen with the key window (the first screen), a little above the middle.
    virtual void center() = 0;
    // The frame here is the content's: a titled window's title bar and toolbar stand above it, drawn and
    // handled by the window server, and the window list's bounds cover the content alone.
    // Keeps the top-left corner. A size set here is not held to the minimum, which limits the person.
    virtual void setContentSize(const Size& size) = 0;
    // The person cannot resize the content below this size; (0, 0) when there is no minimum.
    virtual Size contentMinSize() const = 0;
    virtual void setContentMinSize(const Size& size) = 0;
    // The display the window mostly lies on; none when it lies on none.
    virtual std::optional<DisplayID> screen() const = 0;
    virtual double backingScaleFactor() const = 0;

    // ---- how the window server shows it
    virtual int level() const = 0;
    virtual void setLevel(int level) = 0;
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // None: the program's effective appearance.
    virtual std::optional<AppearanceName> appearance() const = 0;
    virtual void setAppearance(std::optional<AppearanceName> appearance) = 0;
    virtual uint64_t collectionBehavior() const = 0;
    virtual void setCollectionBehavior(uint64_t behavior) = 0;
    virtual bool hasShadow() const = 0;
    virtual void setHasShadow(bool shadow) = 0;
    virtual bool hidesOnDeactivate() const = 0;
    virtual void setHidesOnDeactivate(bool hides) = 0;
    // What a window subclass answers to canBecomeKeyWindow; by default only titled windows can.
    virtual bool canBecomeKey() const = 0;
    virtual void setCanBecomeKey(bool can) = 0;

    // ---- showing and key status
    virtual bool isVisible() const = 0;
    virtual bool isKeyWindow() const = 0;
    virtual void orderFront() = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    // Posts will-close, then leaves the screen.
    virtual void close() = 0;
    // As the close button does: closes the window when it is closable; a window without a close button
    // beeps and stays.
    virtual void performClose() = 0;
    // Into the Dock and back: a miniaturized window is not visible and cannot be key; each change posts
    // did-miniaturize or did-deminiaturize. Ordering a miniaturized window front leaves it in the Dock.
    virtual bool isMiniaturized() const = 0;
    virtual void miniaturize() = 0;
    virtual void deminiaturize() = 0;

    // ---- the toolbar of a titled window (none: no toolbar); the action hears the clicked item's
    // identifier. A click on a selectable item selects it first.
    virtual void setToolbar(std::optional<Toolbar> toolbar, ToolbarAction action) = 0;
    virtual std::optional<Toolbar> toolbar() const = 0;
    virtual std::optional<std::string> selectedToolbarItemIdentifier() const = 0;
    virtual void setSelectedToolbarItemIdentifier(std::optional<std::string> identifier) = 0;
    virtual ToolbarStyle toolbarStyle() const = 0;
    virtual void setToolbarStyle(ToolbarStyle style) = 0;
    // A window subclass's performKeyEquivalent: offered every key-down bound for the window before its
    // content sees it; true when it handled the key, which then goes no further. None: nothing is offered.
    virtual void setKeyEquivalentHandler(std::function<bool(const Event&)> handler) = 0;

    // ---- child windows: they stay in front of their parent, move with it and leave with it
    virtual void addChildWindow(const std::shared_ptr<Window>& child) = 0;
    virtual void removeChildWindow(const std::shared_ptr<Window>& child) = 0;

    // ---- content
    // What the window shows, covering its frame.
    virtual void setPicture(Image picture) = 0;
    // Events bound for this window (none: they are dropped).
    virtual void setEventHandler(std::function<void(const Event&)> handler) = 0;
    // File drags over the window (a dragging destination); the handler answers whether it takes the
    // drag, or for a drop whether it took it. None: the window takes no drops. Delivered on the main loop.
    virtual void setDraggingHandler(std::function<bool(const DraggingInfo&)> /*handler*/) {}
    // Committed text the system inserts into the window's first responder outside of any key press (a
    // pick from the character palette), as an input method's insert does. None: the text is dropped.
    // Delivered on the main loop.
    virtual void setInsertTextHandler(std::function<void(const std::string&)> /*handler*/) {}
    // Action messages sent along the responder chain with no target ("copy:", "paste:", "selectAll:", ...)
    // while the window is key: the handler stands for the window's first responder and the views around
    // it, and answers whether one of them took the action. Called inside the send, on the main thread.
    // None: nothing in the window takes actions.
    virtual void setActionHandler(std::function<bool(const std::string&)> /*handler*/) {}

    // ---- frames on the display, animations and material
    // A display link for the window's display: `tick` is called on the main loop at every frame the
    // display shows, with that frame's target timestamp (seconds on the event clock, a frame after the
    // tick), until the subscription ends.
    [[nodiscard]] virtual Subscription addDisplayLink(std::function<void(double targetTimestamp)> tick) = 0;
    // Runs one animation group: the window's alpha and frame move from their values now to the
    // animation's, frame by frame; `completion` is called on the main loop when the group has run its
    // duration. A later group that animates the same value takes it over; the earlier group's completion
    // still comes at its own end.
    virtual void animate(const WindowAnimation& animation, std::function<void()> completion) = 0;
    // Adds a cross-fade of the content (see `WindowCrossFade`); a window that cannot fade shows the new
    // content at once.
    virtual void addCrossFade(const WindowCrossFade& /*fade*/) {}
    // Recomputes the window's shadow from its shape (after a change of its frame or transparency).
    virtual void invalidateShadow() = 0;
    // None: the window draws no material behind its content.
    virtual std::optional<WindowMaterial> material() const = 0;
    virtual void setMaterial(std::optional<WindowMaterial> material) = 0;

    [[nodiscard]] virtual Subscription observe(WindowNotification notification,
                                               std::function<void()> handler) = 0;

    // ---- accessibility (see window_accessibility.h): the content's elements, replaced whole, and how
    // to act on them; none: the window offers nothing. An action is performed on the main loop.
    virtual void setAccessibilityContent(std::optional<WindowAccessibilityElement> root,
                                         WindowAccessibilityPerformer perform) = 0;
    virtual std::optional<WindowAccessibilityElement> accessibilityContent() const = 0;
};

}  // namespace ombrix
