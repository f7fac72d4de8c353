/*
 * Follows one drag of a panel cell's picture. A local event monitor sends drags, the mouse-up and
 * any new press to `handle`, which moves the picture, asks the panel model for a drop location and
 * passes it to the reorder model, while a task scrolls or pages toward an edge the pointer rests
 * on. Both models are held weakly: without either, a location is `outside` and a drop flies back.
 * `end` finishes the session once, after which events pass through untouched; `start` must follow
 * `make`, since it relies on `weak_from_this`.
 */
#include "panel/panel_drag_session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "panel/panel_reorder_model.h"
#include "panel/panel_view_model.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

Instant now() {
    return Runtime::current().clock().now();
}

}  // namespace

std::shared_ptr<PanelDragSession> PanelDragSession::make(Services services,
                                                         std::weak_ptr<PanelReorderModel> reorder,
                                                         std::weak_ptr<PanelViewModel> panel,
                                                         std::string ownerID, Point origin,
                                                         std::shared_ptr<Picture> picture) {
    // Owned by a `shared_ptr` from the start so that `shared_from_this` and `weak_from_this` work
    // in `start`, `handle` and the scroll task.
    return std::shared_ptr<PanelDragSession>(new PanelDragSession(std::move(services), std::move(reorder),
                                                                  std::move(panel), std::move(ownerID),
                                                                  origin, std::move(picture)));
}

PanelDragSession::PanelDragSession(Services services, std::weak_ptr<PanelReorderModel> reorder,
                                   std::weak_ptr<PanelViewModel> panel, std::string ownerID, Point origin,
                                   std::shared_ptr<Picture> picture)
    : services_(std::move(services)),
      reorder_(std::move(reorder)),
      panel_(std::move(panel)),
      ownerID_(std::move(ownerID)),
      origin_(origin),
      picture_(std::move(picture)) {}

PanelDragSession::~PanelDragSession() {
    // Read before `stop`, which leaves `isOver_` alone: a session that already ended has dismissed
    // or flown back its picture, so only a running one orders it out here.
    const bool ended = isOver_;
    stop();
    // A session let go of while it still ran takes its picture with it at once.
    if (!ended && picture_) {
        picture_->orderOut();
    }
}

Point PanelDragSession::screenPoint(const Event& event) {
    // An event of a window carries its point converted to the screen; one without a window is already
    // in screen coordinates.
    return event.windowNumber != 0 ? event.locationOnScreen : event.locationInWindow;
}

Point PanelDragSession::centredOrigin(Point point, Size size) {
    // Centres a picture of `size` on `point`, rounded to whole points: (100, 50) with 31 by 20
    // gives (85, 40).
    return Point{std::round(point.x - size.width / 2), std::round(point.y - size.height / 2)};
}

void PanelDragSession::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (picture_) {
        picture_->show(origin_);
    }
    if (services_.eventMonitors) {
        std::weak_ptr<PanelDragSession> weak = weak_from_this();
        std::optional<Subscription> monitor =
            services_.eventMonitors->addLocalMonitor(kWatchedEvents, [weak](const Event& event) {
                auto self = weak.lock();
                return std::optional<Event>(self ? self->handle(event) : event);
            });
        // When no monitor could be added, the session gets no events and only the initial update
        // below happens.
        if (monitor) {
            monitors_.push_back(std::move(*monitor));
        }
    }
    // Centres the picture on the origin and gives the reorder model its first location.
    update(origin_);
}

Event PanelDragSession::handle(const Event& event) {
    // A drop or a cancel lets the reorder model drop its reference: the session outlives this call.
    const std::shared_ptr<PanelDragSession> keepAlive = shared_from_this();
    if (isOver_) {
        return event;
    }
    const Point point = screenPoint(event);
    switch (event.type) {
        case EventType::leftMouseDragged:
            update(point);
            break;
        case EventType::leftMouseUp:
            drop(point);
            break;
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
            // Any other press cancels through the reorder model.
            if (auto reorder = reorder_.lock()) {
                reorder->cancelDrag();
            }
            break;
        default:
            break;
    }
    // The event is always handed on unchanged; the session only watches.
    return event;
}

PanelDropLocation PanelDragSession::update(Point point) {
    const std::shared_ptr<PanelDragSession> keepAlive = shared_from_this();
    if (picture_) {
        picture_->setFrameOrigin(centredOrigin(point, picture_->frame().size));
    }
    auto reorder = reorder_.lock();
    auto panel = panel_.lock();
    if (!reorder || !panel) {
        return PanelDropLocation::outside();
    }
    const PanelDropLocation location = panel->dropLocation(point);
    reorder->updateDrag(location);
    // `updateDrag` can end this session, so the check comes after it.
    if (isOver_) {
        // The update cancelled the drag (its cell left the panel): nothing more happens through it.
        return location;
    }
    const std::optional<PanelDrag>& drag = reorder->drag();
    // Edge scrolling runs only inside the panel, for a drag that can reorder while reordering is
    // available; in every other case it stops.
    if (location.kind == PanelDropLocation::Kind::inPanel && drag && drag->canReorder &&
        reorder->isReorderingAvailable()) {
        setScrollingEdge(location.edge);
    } else {
        stopScrolling();
    }
    return location;
}

void PanelDragSession::drop(Point point) {
    const std::shared_ptr<PanelDragSession> keepAlive = shared_from_this();
    const PanelDropLocation location = update(point);
    auto reorder = reorder_.lock();
    auto panel = panel_.lock();
    if (!reorder || !panel) {
        end(Ending::flyBack);
        return;
    }
    // A drop on the menu bar fades the picture, ends the drag and makes the owner always shown
    // instead of reordering.
    if (location.kind == PanelDropLocation::Kind::overMenuBar) {
        end(Ending::fade);
        reorder->endDrag();
        panel->alwaysShow(ownerID_);
        return;
    }
    // A committed drop fades; a refused one flies the picture back to its origin and ends the
    // drag.
    if (reorder->commitDrop()) {
        end(Ending::fade);
        return;
    }
    end(Ending::flyBack);
    reorder->endDrag();
}

void PanelDragSession::end(Ending ending) {
    // Runs once: later calls, including those during the destructor's teardown, do nothing.
    if (isOver_) {
        return;
    }
    isOver_ = true;
    stop();
    if (!picture_) {
        return;
    }
    if (ending == Ending::fade) {
        picture_->dismiss();
    } else {
        picture_->flyBack(origin_);
    }
}

void PanelDragSession::stop() {
    monitors_.clear();
    stopScrolling();
}

void PanelDragSession::stopScrolling() {
    edgeTask_.cancel();
    edgeTask_ = TaskHandle();
    scrollingEdge_.reset();
}

void PanelDragSession::setScrollingEdge(std::optional<PanelDropTarget::Edge> edge) {
    // The same edge again keeps the running task, so its timing is not restarted.
    if (edge == scrollingEdge_) {
        return;
    }
    stopScrolling();
    scrollingEdge_ = edge;
    if (!edge) {
        return;
    }
    auto panel = panel_.lock();
    // Paged when the panel's plan overflows into pages; with no panel, it scrolls.
    const bool paged = panel && panel->plan().overflow.kind == PanelGridPlan::Overflow::Kind::pages;
    edgeTask_ = spawn(scrollTowardEdge(weak_from_this(), *edge, paged));
}

Point PanelDragSession::pointer() const {
    // Without the windows service the origin stands in for the pointer.
    return services_.windows ? services_.windows->mouseLocation() : origin_;
}

Task<void> PanelDragSession::scrollTowardEdge(std::weak_ptr<PanelDragSession> weak,
                                              PanelDropTarget::Edge edge, bool paged) {
    // A paged edge waits `kFirstPageTurn` before the first turn. Each sleep is capped at
    // `kScrollInterval`, so the target is re-read at that rate even while a longer page turn is
    // pending.
    Instant fire = now() + (paged ? kFirstPageTurn : kScrollInterval);
    while (true) {
        // A sleep that does not complete ends the task.
        if (!co_await sleepUntil(std::min(now() + kScrollInterval, fire))) {
            co_return;
        }
        {
            // Held only for this step: between steps the task keeps the session weakly.
            const std::shared_ptr<PanelDragSession> self = weak.lock();
            if (!self) {
                co_return;
            }
            if (now() >= fire) {
                if (auto panel = self->panel_.lock()) {
                    panel->autoScroll(edge);
                }
                fire = now() + (paged ? kPageTurnInterval : kScrollInterval);
            }
            // The content moved under a still pointer: the target follows it. This may change or stop
            // the edge, which cancels this task.
            self->update(self->pointer());
        }
        // `update` above may have cancelled this task by changing or stopping the edge; this check
        // ends it before the next sleep.
        if (co_await isCancelled()) {
            co_return;
        }
    }
}

}  // namespace ombrix
