// PanelDragSession: the mouse side of one drag of a panel cell. It shows the cell's picture under the
// pointer, follows the pointer through a local event monitor, asks the panel where the pointer is and
// hands that to the reorder model, scrolls or pages the panel while the pointer rests at an edge of its
// content, and ends the drag on mouse-up: over the menu bar the owner is shown in the menu bar again,
// over the panel the new order is committed, and anything else lets the picture fly back to where the
// drag began. A press of any other button cancels the drag with a fly-back.
//
// Ownership and thread. Main thread only. The reorder model makes a session when a drag begins and holds
// the only strong reference until the drag ends; the monitor and the auto-scroll task hold it weakly, so
// a finished session is never kept alive by them. A drop or a cancel makes the reorder model let go of
// the session while the session's own handler is still running: every entry point that can lead there
// keeps the session alive until it returns.
//
// Ending. A session ends once (`isOver`): the monitor goes, auto-scrolling stops and the picture fades
// out or flies back, which it finishes on its own. A session released before it ended stops and orders
// its picture out at once.
//
// Timing. A scrolling panel steps 0.12 s after the pointer reaches an edge and then every 0.12 s; a paged
// panel turns after 0.5 s and then every 0.8 s; both re-read the target under a still pointer at least
// every 0.12 s. Leaving the edge stops the task at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_drop_target.h"
#include "pictures/glyph_extractor.h"
#include "platform/event.h"
#include "platform/event_monitors.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class PanelReorderModel;
class PanelViewModel;

class PanelDragSession : public std::enable_shared_from_this<PanelDragSession> {
public:
    // The floating picture of the dragged cell, drawn by the panel's views. Main thread.
    class Picture {
    public:
        virtual ~Picture() = default;
        // Centred on `point` (screen coordinates) and faded in.
        virtual void show(Point point) = 0;
        // Animated back to be centred on `point`, then ordered out.
        virtual void flyBack(Point point) = 0;
        // Faded out, then ordered out.
        virtual void dismiss() = 0;
        // Off the screen at once.
        virtual void orderOut() = 0;
        virtual Rect frame() const = 0;
        virtual void setFrameOrigin(Point origin) = 0;
    };

    // What a picture is made of: the cell's picture at the size it was drawn, and how many cells the
    // dragged owner has.
    struct PictureRequest {
        Image image;
        Size size;
        bool isTemplate = false;
        std::optional<GlyphExtractor::BarTone> barTone;
        int64_t count = 1;
    };
    using MakePicture = std::function<std::shared_ptr<Picture>(const PictureRequest&)>;

    struct Services {
        // May be none: the pointer is never followed, so the drag ends only by a cancel.
        std::shared_ptr<EventMonitors> eventMonitors;
        // May be none: the auto-scroll re-reads the target at the origin.
        std::shared_ptr<Windows> windows;
    };

    static constexpr Duration kScrollInterval = seconds(0.12);
    static constexpr Duration kFirstPageTurn = seconds(0.5);
    static constexpr Duration kPageTurnInterval = seconds(0.8);
    static constexpr EventMask kWatchedEvents =
        eventMask(EventType::leftMouseDown) | eventMask(EventType::leftMouseUp) |
        eventMask(EventType::rightMouseDown) | eventMask(EventType::leftMouseDragged) |
        eventMask(EventType::otherMouseDown);

    // `picture` may be none: nothing is drawn.
    static std::shared_ptr<PanelDragSession> make(Services services, std::weak_ptr<PanelReorderModel> reorder,
                                                  std::weak_ptr<PanelViewModel> panel, std::string ownerID,
                                                  Point origin, std::shared_ptr<Picture> picture);
    ~PanelDragSession();
    PanelDragSession(const PanelDragSession&) = delete;
    PanelDragSession& operator=(const PanelDragSession&) = delete;

    // Shows the picture at the origin, installs the monitor and reads the target at the origin.
    void start();
    // The monitor's handler; the event always passes on unchanged.
    Event handle(const Event& event);
    // Moves the picture to `point` and tells the reorder model where the pointer is.
    PanelDropLocation update(Point point);
    // The mouse went up at `point`.
    void drop(Point point);
    // Starts, changes or (none) stops auto-scrolling toward an edge.
    void setScrollingEdge(std::optional<PanelDropTarget::Edge> edge);
    // Removes the monitor and stops auto-scrolling.
    void stop();

    enum class Ending { fade, flyBack };
    // Ends the session, once: stops it and fades the picture out or lets it fly back to the origin. A
    // session that already ended leaves its picture alone.
    void end(Ending ending);

    bool isOver() const { return isOver_; }
    const std::string& ownerID() const { return ownerID_; }
    Point origin() const { return origin_; }
    const std::optional<PanelDropTarget::Edge>& scrollingEdge() const { return scrollingEdge_; }
    bool isMonitoring() const { return !monitors_.empty(); }
    const std::shared_ptr<Picture>& picture() const { return picture_; }

    // The screen point of a monitored event.
    static Point screenPoint(const Event& event);
    // The origin that centres a frame of `size` on `point`, rounded half away from zero.
    static Point centredOrigin(Point point, Size size);

private:
    PanelDragSession(Services services, std::weak_ptr<PanelReorderModel> reorder,
                     std::weak_ptr<PanelViewModel> panel, std::string ownerID, Point origin,
                     std::shared_ptr<Picture> picture);
    static Task<void> scrollTowardEdge(std::weak_ptr<PanelDragSession> weak, PanelDropTarget::Edge edge,
                                       bool paged);
    Point pointer() const;
    void stopScrolling();

    Services services_;
    std::weak_ptr<PanelReorderModel> reorder_;
    std::weak_ptr<PanelViewModel> panel_;
    std::string ownerID_;
    Point origin_;
    std::shared_ptr<Picture> picture_;
    std::vector<Subscription> monitors_;
    std::optional<PanelDropTarget::Edge> scrollingEdge_;
    TaskHandle edgeTask_;
    bool isOver_ = false;
};

}  // namespace ombrix
