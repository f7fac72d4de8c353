// The program's own windows on the simulated Mac and the input bound for them: one part of `SimModel`.
//
// Keeps every window the program made (frame in window-server coordinates, level, alpha, style, key
// status, children, picture, event handler) and routes the person's pointer and keys to them: a press
// goes to the front-most shown window under the pointer that takes mouse events, and the drags and the
// release that follow go to that same window wherever the pointer is; moves go to the window under the
// pointer (whether or not the program is active), with entered and exited as the pointer crosses
// windows; keys go to the key window. A press into a window that can become key makes it key first and
// is then delivered, so the first click into an inactive panel counts; a key window that is not a
// non-activating panel activates the program.
//
// Events and notifications are posted to the main loop (never run under the lock); an event is handed
// to its window's handler only if the window still has that handler when the post runs, and
// `currentEvent` is set while the handler runs. Everything here is guarded by the model's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/popover.h"
#include "platform/window.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/image.h"
#include "sim/sim_handler.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimOwnWindowsModel {
public:
    // macOS keeps an autosaved frame under this prefix in the app's defaults.
    static constexpr const char* kFrameKeyPrefix = "NSWindow Frame ";

    using EventHandler = SimHandler<std::function<void(const Event&)>>;
    using DraggingHandler = SimHandler<std::function<bool(const DraggingInfo&)>>;
    using KeyEquivalentHandler = SimHandler<std::function<bool(const Event&)>>;
    using InsertTextHandler = SimHandler<std::function<void(const std::string&)>>;
    using ActionHandler = SimHandler<std::function<bool(const std::string&)>>;
    using ToolbarHandler = SimHandler<ToolbarAction>;

    // Two presses this close in time and place make a double click.
    static constexpr double kDoubleClickSeconds = 0.5;
    static constexpr double kDoubleClickDistance = 4;

    struct OwnWindow {
        uint64_t id = 0;
        SimWindowNumber number = 0;  // 0 until first shown
        uint64_t styleMask = 0;
        std::string title;
        Rect frame;  // window-server coordinates
        int level = WindowLevel::normal;
        double alpha = 1;
        bool ignoresMouse = false;
        std::optional<AppearanceName> appearance;
        uint64_t collectionBehavior = 0;
        bool hasShadow = true;
        bool hidesOnDeactivate = false;
        bool canBecomeKey = false;
        bool visible = false;
        uint64_t order = 0;  // larger is further in front
        std::optional<uint64_t> parent;
        std::vector<uint64_t> children;
        std::optional<std::string> autosaveName;
        std::shared_ptr<const Image> picture;
        std::shared_ptr<EventHandler> handler;
        std::shared_ptr<HandlerList<void(WindowNotification)>> notifications =
            std::make_shared<HandlerList<void(WindowNotification)>>();
        // A popover's window: the window it hangs from, how it closes on its own, and its close request.
        std::optional<uint64_t> popoverAnchor;
        PopoverBehavior popoverBehavior = PopoverBehavior::applicationDefined;
        std::shared_ptr<SimHandler<std::function<void()>>> closeRequest;
        std::shared_ptr<DraggingHandler> draggingHandler;
        // What the content offers assistive apps, frames in the window's points from its top-left.
        std::optional<WindowAccessibilityElement> accessibility;
        std::shared_ptr<SimHandler<WindowAccessibilityPerformer>> accessibilityPerformer;
        std::optional<WindowMaterial> material;
        // The cross-fade running or last run: its picture of before and when it began.
        struct CrossFade {
            WindowCrossFade fade;
            std::shared_ptr<const Image> before;
            Instant start;
        };
        std::optional<CrossFade> crossFade;
        uint64_t shadowInvalidations = 0;
        // Titled windows: the smallest content the person can resize to, the Dock, the toolbar.
        Size minContentSize;
        bool miniaturized = false;
        // The frame before the zoom button filled the screen with the window; none while not zoomed.
        std::optional<Rect> unzoomedFrame;
        std::optional<Toolbar> toolbar;
        std::optional<std::string> toolbarSelection;
        ToolbarStyle toolbarStyle = ToolbarStyle::automatic;
        std::shared_ptr<ToolbarHandler> toolbarAction;
        std::shared_ptr<KeyEquivalentHandler> keyEquivalent;
        // Where committed text from outside any key (the character palette) goes.
        std::shared_ptr<InsertTextHandler> insertText;
        // The responder chain of the window's content, for actions sent with no target while it is key.
        std::shared_ptr<ActionHandler> action;
        // The Space the window was last shown on; 0 before it was first shown.
        int space = 0;
        // The animation group that owns each value now: a later group takes a value over.
        uint64_t alphaAnimation = 0;
        uint64_t frameAnimation = 0;
    };

    explicit SimOwnWindowsModel(SimModel& model) : model_(model) {}
    SimOwnWindowsModel(const SimOwnWindowsModel&) = delete;
    SimOwnWindowsModel& operator=(const SimOwnWindowsModel&) = delete;

    uint64_t createLocked(const Rect& frame, uint64_t styleMask);
    OwnWindow* windowLocked(uint64_t id);
    const OwnWindow* windowLocked(uint64_t id) const;
    const OwnWindow* windowByNumberLocked(SimWindowNumber number) const;
    // The window goes away for good (its owner let go of it).
    void destroyLocked(uint64_t id);

    // Orders the window front: on another Space it comes to the active one when its collection
    // behaviour says so, else the Mac switches to the window's Space.
    void showLocked(uint64_t id);
    void hideLocked(uint64_t id);
    void makeKeyLocked(uint64_t id);
    // As the close button: will-close and off the screen; a window without the button beeps.
    void performCloseLocked(uint64_t id);
    void miniaturizeLocked(uint64_t id);
    void deminiaturizeLocked(uint64_t id);
    // The zoom button: the window fills its display below the menu bar, or goes back to where it was.
    void zoomLocked(uint64_t id);
    // Stores the frame under the window's autosave name, when it has one.
    void storeAutosavedFrameLocked(uint64_t id);
    // The person drags the window's corner: the content takes `size`, held to its minimum.
    void resizeByPersonLocked(uint64_t id, Size size);
    // The Mac shows another Space: the windows on the Space it leaves go off the screen.
    void switchSpaceLocked(int space);
    bool isOnActiveSpaceLocked(const OwnWindow& window) const;
    // Moves the window and its children by the same distance.
    void setFrameLocked(uint64_t id, const Rect& frame);
    void addChildLocked(uint64_t parent, uint64_t child);
    void removeChildLocked(uint64_t parent, uint64_t child);
    void notifyLocked(const OwnWindow& window, WindowNotification notification);
    // The display the window mostly lies on.
    std::optional<uint32_t> displayOfLocked(const OwnWindow& window) const;

    // ---- the person's input; each answers whether an own window took it
    // The front-most shown window under `point` that takes mouse events, at or above `minimumLevel`.
    // With `withChrome`, a titled window's title bar and toolbar count as the window's.
    const OwnWindow* windowAtLocked(Point point, int minimumLevel, bool withChrome = false) const;
    bool mouseDownLocked(SimMouseButton button, int minimumLevel);
    bool mouseUpLocked(SimMouseButton button);
    // A press of another button while a press of the program's is held goes to the window that got that
    // press; false when no window of the program's holds one.
    bool pressDuringPressLocked(SimMouseButton button);
    void pointerMovedLocked();
    bool scrollWheelLocked(double deltaX, double deltaY, EventPhase phase, EventPhase momentumPhase,
                           bool precise);
    // The window a scroll or a drag at the pointer is for: the front-most under it, the menu bar covering
    // the lower windows beneath it.
    const OwnWindow* windowUnderPointerLocked() const;
    // A file drag moves to `to` (starting when none is under way), telling the windows it leaves and
    // enters; `endFileDragLocked` drops it on the window under it, or (`drop` false) takes it away.
    void dragFilesLocked(std::vector<std::string> fileURLs, Point to);
    void endFileDragLocked(bool drop);
    // The modifiers held changed: the key window hears it (its local monitors first); false without a
    // shown key window.
    bool flagsChangedLocked(uint64_t modifiers);
    // A key press: the program's tooltips go away, then the key window hears it (its local monitors first);
    // false without a shown key window.
    bool keyDownLocked(uint16_t keyCode, uint64_t modifiers, const std::string& characters,
                       const std::string& charactersIgnoringModifiers);
    // Committed text for the key window's first responder, on the main loop; false without a shown key
    // window.
    bool insertTextLocked(const std::string& text);

    // Shown windows as the window list has them (front to back within a level).
    void appendWindowsLocked(std::vector<SimWindowView>& out) const;

    // Takes the program's shown tooltips off the screen.
    void hideToolTipsLocked();
    // Asks the popovers that a press in window `pressed` closes to close, before the press is delivered.
    void closePopoversForPressLocked(uint64_t pressed);
    // Hands the file drag under way, at the pointer, to the window's dragging handler on the main loop.
    void deliverDraggingLocked(const OwnWindow& window, DraggingPhase phase);
    // Hands `event` to the window's handler on the main loop.
    void deliverLocked(const OwnWindow& window, Event event);
    // An event at the pointer for `window`, located in it.
    Event pointerEventLocked(EventType type, const OwnWindow& window) const;
    // The Cocoa point of a window-server point.
    Point cocoaPointLocked(Point global) const;
    double firstScreenHeightLocked() const;
    // The window's accessibility tree with its frames on the screen (window-server points).
    std::optional<WindowAccessibilityElement> accessibilityOnScreenLocked(const OwnWindow& window) const;
    // Posts `action` on the element labelled (or identified) `label` in the front-most shown window that
    // has it; false when no shown window has such an element offering that action.
    bool performAccessibilityActionLocked(const std::string& label, const std::string& action);

    // ======== State (guarded by the model's lock) ========
    std::map<uint64_t, OwnWindow> windows;
    std::optional<uint64_t> key;
    // The window that got the press under way, and the one under the pointer.
    std::optional<uint64_t> pressTarget;
    std::optional<uint64_t> hovered;
    std::optional<Event> currentEvent;
    // The last press, for counting clicks.
    std::optional<Event> lastPress;
    uint64_t lastPressWindow = 0;
    // A file drag under way: what it carries and the window it is over.
    struct FileDrag {
        std::vector<std::string> fileURLs;
        std::optional<uint64_t> over;
    };
    std::optional<FileDrag> fileDrag;
    // A press in a title bar or toolbar is under way: its release goes to no content.
    bool chromePress = false;
    // The Space the Mac shows.
    int activeSpace = 1;

private:
    // A press on a window's title bar or toolbar: its buttons and items act at once.
    void chromePressLocked(uint64_t id, Point at);

    SimModel& model_;
    uint64_t nextID_ = 1;
    uint64_t nextOrder_ = 1;
};

}  // namespace ombrix
