/*
 * GraphCore holds a tree of Nodes built from a root View, keeps it up to date, lays it out and
 * paints it into a picture. Setters and markDirty only record what changed and post one flush
 * through scheduleFlush. flush then runs update, where the reconciler rebuilds the root and
 * re-runs dirty nodes with outer ones first, then layout when needed, then finishLayout, which
 * settles frames, records damage and frame animations, and finally runs the queued actions.
 * image() repaints the damaged areas on a canvas kept between calls, and present() moves the
 * changed pixels into the picture without writing one that is still shared, reusing the previous
 * picture's memory. The weak pointer built on alive_ lets a posted flush notice that the graph is
 * gone.
 */
#include "ui/detail/graph_core.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/reconciler.h"
#include "ui/detail/scroll_element.h"
#include "ui/detail/stack_layout.h"

namespace ombrix::ui::detail {

namespace {

// Beyond this many damaged rectangles, one rectangle around them all repaints faster.
constexpr std::size_t kMaxDamageRects = 8;
// Room kept around a view that Tab scrolls into sight: its focus ring stands this far outside it.
constexpr double kFocusScrollMargin = 6;

// A null rectangle is the identity here; otherwise the result is the bounding box of both. For
// example, (0,0,10,10) with (5,5,10,10) gives minX 0 and minY 0, and width max(10,15) − 0 = 15, so
// the result is (0,0,15,15).
Rect unite(const Rect& a, const Rect& b) {
    if (a.isNull()) {
        return b;
    }
    if (b.isNull()) {
        return a;
    }
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return Rect(minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY);
}

// The graph's root: it fills the graph and centres its content, as a window's content view does.
class HostingElement final : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    std::string name() const override { return "Root"; }
    bool drawsSameAs(const Element&) const override { return true; }
    // Takes the whole proposal as its size, so the root fills the graph; a dimension the proposal
    // leaves unspecified comes from the default `Size{}`.
    Size sizeThatFits(Node&, ProposedSize proposal, LayoutEngine&) const override {
        return proposal.replacingUnspecified(Size{});
    }
    // A single child is proposed the full bounds and centred in them. Two or more children are
    // stacked vertically with the default spacing, and the whole stack is centred.
    void placeChildren(Node& node, const Rect& bounds, ProposedSize, LayoutEngine& engine) const override {
        const std::vector<Node*> children = engine.layoutChildren(node);
        const ProposedSize proposal(bounds.size);
        if (children.size() == 1) {
            engine.placeAligned(*children.front(), bounds, Alignment::center(), proposal);
            return;
        }
        const Arrangement arrangement = arrangeStack(Axis::vertical, Alignment::center(),
                                                     kDefaultStackSpacing, children, proposal, engine);
        placeArrangement(arrangement, children,
                         engine.alignedOrigin(bounds, arrangement.size, Alignment::center()), engine);
    }
};

// Edges count as inside, so equal rectangles contain each other. present() uses this to drop stale
// rectangles that are nested inside others.
bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

// A scale that is NaN, infinite, zero or negative falls back to 1.
GraphCore::GraphCore(View root, Size size, double scale, const render::TextMeasurer& measurer,
                     const SymbolSource* symbols, EnvironmentValues environment)
    : measurer_(measurer),
      symbols_(symbols),
      size_(size),
      scale_(std::isfinite(scale) && scale > 0 ? scale : 1),
      environment_(std::move(environment)),
      rootView_(std::move(root)),
      alive_(std::make_shared<GraphCore*>(this)) {
    // The environment's display scale always follows the checked scale, whatever the caller passed
    // in.
    environment_.displayScale = scale_;
    rootEnvironment_ = std::make_shared<const EnvironmentValues>(environment_);
    // Flushes synchronously, so root_ exists once construction ends; root(), image() and layout
    // all dereference it.
    flush();
}

GraphCore::~GraphCore() {
    // Cleared first, so a flush already posted to the main loop finds its weak pointer expired and
    // does nothing.
    alive_.reset();
    if (root_) {
        // Retires the whole tree under an empty transaction, collecting the removal actions of
        // every node.
        Reconciler reconciler(*this, Transaction{});
        reconciler.retire(*root_);
        // Removal actions (disappearing, cancelling tasks) still run; writes they make go nowhere.
        for (auto& action : reconciler.takeActions()) {
            action();
        }
        root_.reset();
    }
}

// Deferred: rootChanged_ makes the next update reconcile the root against the new view.
void GraphCore::setRoot(View root) {
    rootView_ = std::move(root);
    rootChanged_ = true;
    scheduleFlush();
}

void GraphCore::setSize(Size size) {
    // An unchanged size costs nothing: no layout, no repaint and no flush.
    if (size == size_) {
        return;
    }
    size_ = size;
    layoutNeeded_ = true;
    // A new size means a picture of another pixel size, so damage tracking gives way to painting
    // the whole canvas.
    fullRepaint_ = true;
    if (root_) {
        invalidateLayout(*root_);
    }
    scheduleFlush();
}

void GraphCore::setEnvironment(EnvironmentValues environment) {
    // The caller's display scale is replaced by the graph's own. A new shared root environment is
    // built each time, and rootChanged_ hands it to the reconciler on the next flush.
    environment.displayScale = scale_;
    environment_ = std::move(environment);
    rootEnvironment_ = std::make_shared<const EnvironmentValues>(environment_);
    rootChanged_ = true;
    scheduleFlush();
}

void GraphCore::markDirty(Node& node) {
    // Retired nodes never return to the dirty list.
    if (node.retired) {
        return;
    }
    // Under a transaction, both the node and the next flush remember it, so that flush's
    // reconciler, and this node's layout, run with it.
    if (const Transaction* transaction = currentTransaction()) {
        node.pendingTransaction = *transaction;
        pendingTransaction_ = *transaction;
    }
    // The dirty flag keeps a node in dirty_ at most once, however many writes mark it.
    if (!node.dirty) {
        node.dirty = true;
        dirty_.push_back(node.handle);
    }
    scheduleFlush();
}

void GraphCore::scheduleFlush() {
    // At most one flush is posted at a time.
    if (flushPending_) {
        return;
    }
    flushPending_ = true;
    std::weak_ptr<GraphCore*> weak = alive_;
    Runtime::current().mainLoop().post([weak] {
        auto alive = weak.lock();
        // Checks flushPending_ again because flushIfNeeded or a direct flush may already have run
        // the pending work, and flush clears the flag.
        if (alive && (*alive)->flushPending_) {
            (*alive)->flush();
        }
    });
}

void GraphCore::flushIfNeeded() {
    // While a flush runs it is not re-entered; the flag stays set, so the posted task runs the
    // flush later.
    if (flushPending_ && !flushing_) {
        flush();
    }
}

void GraphCore::flush() {
    flushing_ = true;
    // Cleared before any work, so marks made by bodies or actions during this flush post a fresh
    // flush instead of being lost.
    flushPending_ = false;
    // flushId_ lets finishLayout tell whether a node's own transaction was set during this flush.
    ++flushId_;
    ++statistics_.flushes;
    // The pending transaction is used once and then dropped; without one, the flush uses a default
    // Transaction.
    Reconciler reconciler(*this, pendingTransaction_.value_or(Transaction{}));
    pendingTransaction_.reset();
    update(reconciler);
    if (layoutNeeded_) {
        layout(reconciler);
    }
    // Actions run after layout, so they see this flush's final frames.
    for (auto& action : reconciler.takeActions()) {
        action();
    }
    // flushing_ is cleared before didFlush_, so that callback may itself call flushIfNeeded.
    flushing_ = false;
    if (didFlush_) {
        didFlush_();
    }
}

void GraphCore::update(Reconciler& reconciler) {
    // Each call wraps the current rootView_ in a fresh HostingElement.
    auto rootElement = [this] { return std::make_shared<const HostingElement>(rootView_); };
    if (!root_) {
        root_ = reconciler.createRoot(rootElement());
        rootChanged_ = false;
    } else if (rootChanged_) {
        reconciler.update(*root_, rootElement(), rootEnvironment_);
        rootChanged_ = false;
    }
    // Keeps only nodes that are still alive, still dirty and not retired; expired handles and
    // cleaned nodes drop out.
    std::vector<Node*> dirty;
    for (const auto& weak : dirty_) {
        auto handle = weak.lock();
        if (handle && handle->node != nullptr && handle->node->dirty && !handle->node->retired) {
            dirty.push_back(handle->node);
        }
    }
    // Emptied before any body runs, so nodes marked during these updates wait for the next flush.
    dirty_.clear();
    // Outer views first: a parent's body may bring its children up to date on the way.
    std::stable_sort(dirty.begin(), dirty.end(),
                     [](const Node* a, const Node* b) { return a->depth < b->depth; });
    // Each node is reached again through its handle, so a node removed by an earlier update in
    // this loop is skipped rather than reached through a dangling pointer.
    std::vector<std::weak_ptr<NodeHandle>> handles;
    for (Node* node : dirty) {
        handles.push_back(node->handle);
    }
    for (const auto& weak : handles) {
        auto handle = weak.lock();
        if (handle && handle->node != nullptr) {
            reconciler.updateDirty(*handle->node);
        }
    }
}

void GraphCore::invalidateLayout(Node& node) {
    // Every ancestor up to the root loses its valid layout too. A flush is not scheduled here, so
    // callers must do that.
    for (Node* current = &node; current != nullptr; current = current->parent) {
        current->layoutValid = false;
    }
    layoutNeeded_ = true;
}

void GraphCore::requestLayout() {
    // Keeps the current transaction, so frames that move because of this layout can animate.
    if (const Transaction* transaction = currentTransaction()) {
        pendingTransaction_ = *transaction;
    }
    layoutNeeded_ = true;
    scheduleFlush();
}

void GraphCore::layout(Reconciler& reconciler) {
    // Nodes the engine places record this pass number, and finishLayout compares against it.
    ++layoutPass_;
    ++statistics_.layouts;
    LayoutEngine engine(measurer_, symbols_, scale_, layoutPass_);
    // The root is placed at the origin and proposed the graph's size.
    engine.place(*root_, Point{}, ProposedSize(size_));
    finishLayout(*root_, reconciler.transaction(), reconciler);
    layoutNeeded_ = false;
}

// A post-order walk, so children are settled before the parent unites their frames and paint
// bounds.
void GraphCore::finishLayout(Node& node, const Transaction& inherited, Reconciler& reconciler) {
    // Uses the node's own transaction when it was set in this flush, and the parent's otherwise.
    const Transaction& transaction = node.transactionFlush == flushId_ ? node.transaction : inherited;
    // A node that kept its placement keeps its children's: those placed in the pass before stay placed.
    const bool kept = node.keptPass == layoutPass_;
    node.shortcutsInside = node.element->keyboardShortcut() != nullptr;
    Rect childBounds = Rect::null();
    Rect childFrames = Rect::null();
    for (auto& child : node.children) {
        // If the node was kept, its children are marked kept as well. A child placed in the
        // previous pass counts as placed now: with layoutPass_ 7, a child with placedPass 6 moves
        // to 7.
        if (kept) {
            child->keptPass = layoutPass_;
            if (child->placedPass + 1 == layoutPass_) {
                child->placedPass = layoutPass_;
            }
        }
        finishLayout(*child, transaction, reconciler);
        // shortcutsInside becomes true when this node or any node below it has a keyboard
        // shortcut.
        node.shortcutsInside = node.shortcutsInside || child->shortcutsInside;
        if (child->isPlaced()) {
            childBounds = unite(childBounds, child->paintBounds);
            childFrames = unite(childFrames, child->frame);
        }
    }
    // A transparent node has no frame of its own: it is placed only if some child is, and takes
    // the union of its children's frames and paint bounds.
    if (node.element->isTransparent()) {
        node.placed = !childFrames.isNull();
        node.frame = childFrames;
        node.paintBounds = childBounds;
    } else {
        node.placed = node.placedPass == layoutPass_;
        if (!node.placed) {
            node.frame = Rect::null();
            node.paintBounds = Rect::null();
        } else {
            const double outset = node.element->paintOutset();
            // For example, frame (10,10,20,20) with an outset of 3 becomes (7,7,26,26) before the
            // children's paint bounds are added.
            node.paintBounds = unite(node.frame.insetBy(-outset, -outset), childBounds);
        }
    }
    // Both the old and the new area are damaged, so the old one is cleared and the new one drawn.
    // A node that did not change and is not paintDirty adds no damage.
    if (node.paintDirty || node.paintBounds != node.lastPaintBounds || node.frame != node.lastFrame) {
        damage(node.lastPaintBounds);
        damage(node.paintBounds);
    }
    if (!node.animations.empty()) {
        pruneAnimations(node);
    }
    // A frame animation is recorded only for a node that had a frame before and still has one, so
    // views that appear or vanish get none.
    if (transaction.isAnimated() && !node.lastFrame.isNull() && !node.frame.isNull() &&
        node.frame != node.lastFrame) {
        node.animations.push_back(
            AnimationRecord{"frame", *transaction.animation, node.lastFrame, node.frame, now()});
    }
    if (node.placed) {
        node.element->afterLayout(node, reconciler);
    }
    // Last values are stored only after the comparisons above, ready for the next pass.
    node.lastFrame = node.frame;
    node.lastPaintBounds = node.paintBounds;
    node.paintDirty = false;
}

void GraphCore::pruneAnimations(Node& node) {
    const Instant current = now();
    // A record goes once its settling time has passed: one started at 1.0 s that settles in 0.3 s
    // is dropped from 1.3 s on.
    std::erase_if(node.animations, [current](const AnimationRecord& record) {
        return record.start + record.animation.settlingDuration() <= current;
    });
}

void GraphCore::damage(const Rect& rect) {
    // While a full repaint is pending, single rectangles are not worth tracking, since the whole
    // canvas will be drawn.
    if (rect.isNull() || !rect.isFinite() || rect.isEmpty() || fullRepaint_) {
        return;
    }
    auto contains = [](const Rect& outer, const Rect& inner) {
        return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() &&
               outer.maxY() >= inner.maxY();
    };
    // A rectangle inside an existing one adds nothing, and existing ones inside the new rectangle
    // are replaced by it.
    for (const Rect& existing : damage_) {
        if (contains(existing, rect)) {
            return;
        }
    }
    std::erase_if(damage_, [&](const Rect& existing) { return contains(rect, existing); });
    damage_.push_back(rect);
    // The ninth distinct rectangle folds the whole list into its bounding box.
    if (damage_.size() > kMaxDamageRects) {
        Rect all = Rect::null();
        for (const Rect& r : damage_) {
            all = unite(all, r);
        }
        damage_.assign(1, all);
    }
}

Instant GraphCore::now() const {
    return Runtime::current().clock().now();
}

TimerHandle GraphCore::schedule(Duration after, std::function<void()> action) {
    return Runtime::current().mainLoop().schedule(after, std::move(action));
}

void GraphCore::scroll(Node& node, Point offset) {
    // Layout runs again only if scrollByPerson reports that something moved.
    if (scrollByPerson(node, offset)) {
        requestLayout();
    }
}

Node* GraphCore::focusedNode() const {
    auto handle = focused_.lock();
    // Reports no focus when the handle has expired, the node is gone or the node was retired.
    return handle && handle->node != nullptr && !handle->node->retired ? handle->node : nullptr;
}

void GraphCore::setFocus(Node* node) {
    Node* previous = focusedNode();
    if (previous == node) {
        return;
    }
    focused_ = node != nullptr ? node->handle : std::weak_ptr<NodeHandle>();
    // Both views are marked paintDirty so finishLayout damages them and their rings are redrawn;
    // layoutNeeded_ is set because finishLayout is where paintDirty is read.
    for (Node* changed : {previous, node}) {
        if (changed != nullptr) {
            changed->paintDirty = true;
        }
    }
    layoutNeeded_ = true;
    scheduleFlush();
    // Notified after focused_ has changed, so focusChanged already sees the new focus.
    if (previous != nullptr) {
        previous->element->focusChanged(*previous, false);
    }
    if (node != nullptr) {
        node->element->focusChanged(*node, true);
    }
}

void GraphCore::collectFocusable(Node& node, std::vector<Node*>& out, FocusMark& mark) {
    // An unplaced view, or one that takes no input, removes its whole subtree from the loop.
    if (!node.isPlaced() || !node.element->takesInput()) {
        return;
    }
    // Children are gathered before the node, so the node becomes a stop only when none of its
    // descendants did. For example, with 3 stops before the marked node and 2 inside it, first is
    // 3 and after is 5.
    const std::size_t before = out.size();
    if (&node == mark.node) {
        mark.first = before;
    }
    for (auto& child : node.children) {
        collectFocusable(*child, out, mark);
    }
    // A focusable view around views that take the focus themselves (a focus binding around a control
    // that is a stop of its own) is no stop besides them.
    if (node.element->isFocusable(node) && out.size() == before) {
        out.push_back(&node);
    }
    if (&node == mark.node) {
        mark.after = out.size();
    }
}

void GraphCore::moveFocus(bool forward) {
    std::vector<Node*> loop;
    FocusMark mark;
    mark.node = focusedNode();
    collectFocusable(root(), loop, mark);
    if (loop.empty()) {
        return;
    }
    const auto current = std::find(loop.begin(), loop.end(), mark.node);
    std::size_t next = 0;
    if (current != loop.end()) {
        const std::size_t index = static_cast<std::size_t>(current - loop.begin());
        // Wraps around: with 4 stops, forward from index 3 gives 0, and backward from 0 gives
        // (0+4−1)%4 = 3.
        next = forward ? (index + 1) % loop.size() : (index + loop.size() - 1) % loop.size();
    } else if (mark.first && mark.after) {
        // The focus is on a view that is no stop (given by its binding): Tab goes on from where it stands.
        next = forward ? *mark.after % loop.size() : (*mark.first + loop.size() - 1) % loop.size();
    } else {
        // Used when nothing is focused, or when the focused view is neither a stop nor was reached
        // by the walk.
        next = forward ? 0 : loop.size() - 1;
    }
    Node& target = *loop[next];
    setFocus(&target);
    // As AppKit does for a new first responder, the view scrolls into sight, its focus ring with it.
    if (const Node* scroll = enclosingScroll(target)) {
        scrollToVisible(const_cast<Node&>(*scroll),
                        target.frame.insetBy(-kFocusScrollMargin, -kFocusScrollMargin));
    }
}

void GraphCore::setShowsFocusRing(bool shows) {
    if (shows == showsFocusRing_) {
        return;
    }
    showsFocusRing_ = shows;
    // A redraw is needed only when some view holds the focus.
    if (Node* node = focusedNode()) {
        node->paintDirty = true;
        layoutNeeded_ = true;
        scheduleFlush();
    }
}

Image GraphCore::image() {
    // Brings the picture up to date before handing it out.
    paintDamage();
    return picture_;
}

void GraphCore::paintDamage() {
    // Rounded to whole pixels: a width of 100.4 points at scale 2 gives 200.8, which rounds to
    // 201.
    const int width = static_cast<int>(std::lround(size_.width * scale_));
    const int height = static_cast<int>(std::lround(size_.height * scale_));
    // The whole canvas is repainted when there is no canvas yet, when a full repaint is pending,
    // or when the picture's pixel size differs from the graph's.
    if (!canvas_ || fullRepaint_ || picture_.width() != width || picture_.height() != height) {
        // The canvas is kept from picture to picture and across sizes: it starts afresh over the
        // memory it painted in, so redrawing a window that grows and shrinks does not leave the
        // allocator holding freed canvases of every size it passed through.
        if (canvas_) {
            // A negative pixel size is clamped to 0.
            canvas_->reset(std::max(width, 0), std::max(height, 0), scale_);
        } else {
            canvas_.emplace(std::max(width, 0), std::max(height, 0), scale_);
        }
        // No clip rectangle, so the whole tree is drawn.
        DrawContext context(*canvas_, symbols_, std::nullopt);
        context.draw(*root_);
        statistics_.primitivesDrawn += context.primitives();
        fullRepaint_ = false;
        damage_.clear();
        present({PixelRect{0, 0, width, height}});
        return;
    }
    // The list is moved out and then cleared, because a moved-from vector's contents are not
    // specified.
    std::vector<Rect> damaged = std::move(damage_);
    damage_.clear();
    // Grown in points, before conversion to pixels, so views that must repaint whole are fully
    // covered.
    expandToWholeRepaints(damaged);
    std::vector<PixelRect> changed;
    for (const Rect& rect : damaged) {
        // Whole pixels around the damage, inside the picture.
        const int x0 = std::max(0, static_cast<int>(std::floor(rect.minX() * scale_)));
        const int y0 = std::max(0, static_cast<int>(std::floor(rect.minY() * scale_)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(rect.maxX() * scale_)));
        const int y1 = std::min(height, static_cast<int>(std::ceil(rect.maxY() * scale_)));
        if (x1 <= x0 || y1 <= y0) {
            continue;
        }
        // Converted back to points on pixel edges, so the clip covers exactly the pixels reported
        // as changed.
        const Rect area(x0 / scale_, y0 / scale_, (x1 - x0) / scale_, (y1 - y0) / scale_);
        canvas_->save();
        canvas_->clipToRect(area);
        // The clear blend mode erases the area to transparent first, so translucent content is not
        // drawn over its own old pixels.
        canvas_->setBlendMode(render::BlendMode::clear);
        canvas_->fillRect(area, render::Color::black());
        canvas_->setBlendMode(render::BlendMode::normal);
        DrawContext context(*canvas_, symbols_, area);
        context.draw(*root_);
        statistics_.primitivesDrawn += context.primitives();
        canvas_->restore();
        changed.push_back(PixelRect{x0, y0, x1 - x0, y1 - y0});
    }
    present(changed);
}

void GraphCore::present(const std::vector<PixelRect>& changed) {
    if (changed.empty()) {
        return;
    }
    // Sized from the canvas rather than size_, which may have changed since the canvas was
    // painted.
    const Size canvasSize = canvas_->size();
    const int width = static_cast<int>(std::lround(canvasSize.width * canvas_->scale()));
    const int height = static_cast<int>(std::lround(canvasSize.height * canvas_->scale()));
    const auto fits = [&](const Image& image) {
        return !image.isEmpty() && image.width() == width && image.height() == height;
    };
    const auto copy = [this](const std::vector<PixelRect>& rects, Image& target) {
        for (const PixelRect& rect : rects) {
            canvas_->copyInto(rect, target);
        }
    };
    // spareStale_ lists the pixels the spare picture lacks, under the same nesting and
    // eight-rectangle rules as damage().
    const auto addStale = [this](const std::vector<PixelRect>& rects) {
        for (const PixelRect& rect : rects) {
            // A rectangle inside another is copied with it: copying it again only costs.
            if (std::any_of(spareStale_.begin(), spareStale_.end(),
                            [&](const PixelRect& stale) { return contains(stale, rect); })) {
                continue;
            }
            std::erase_if(spareStale_, [&](const PixelRect& stale) { return contains(rect, stale); });
            spareStale_.push_back(rect);
        }
        if (spareStale_.size() > kMaxDamageRects) {
            // One rectangle around them all: copying a little more costs less than tracking each.
            int x0 = spareStale_.front().x;
            int y0 = spareStale_.front().y;
            int x1 = x0;
            int y1 = y0;
            for (const PixelRect& rect : spareStale_) {
                x0 = std::min(x0, rect.x);
                y0 = std::min(y0, rect.y);
                x1 = std::max(x1, rect.x + rect.width);
                y1 = std::max(y1, rect.y + rect.height);
            }
            spareStale_.assign(1, PixelRect{x0, y0, x1 - x0, y1 - y0});
        }
    };
    if (fits(picture_) && !picture_.sharesPixels()) {
        // No one else holds the picture: it takes the change in place.
        copy(changed, picture_);
        addStale(changed);
        return;
    }
    // A rectangle equal to the whole canvas means the full repaint path in paintDamage produced
    // this change.
    const bool whole = std::any_of(changed.begin(), changed.end(), [&](const PixelRect& rect) {
        return rect == PixelRect{0, 0, width, height};
    });
    const PixelRect all{0, 0, width, height};
    // reshape may fail; the code then falls through and picks another picture below.
    if (whole && !picture_.sharesPixels() && picture_.reshape(width, height, canvas_->scale())) {
        // No one holds the picture of the old size: it takes the new size in its memory.
        copy(changed, picture_);
        addStale(changed);
        return;
    }
    Image next;
    // The spare lacks both its old stale areas and this change, so the change is added to
    // spareStale_ first and all of it is copied.
    if (fits(spare_) && !spare_.sharesPixels()) {
        // The last picture, let go of: it lacks what changed since it was shown, and this change.
        next = std::move(spare_);
        addStale(changed);
        copy(spareStale_, next);
    } else if (fits(picture_) && !whole) {
        // The shown picture is copied once, then changed.
        next = picture_;
        copy(changed, next);
    } else if (whole && spare_.reshape(width, height, canvas_->scale())) {
        // A picture of another size, let go of, takes the new size in its memory: a window that grows
        // and shrinks keeps two pictures' memory rather than taking a new picture at every size.
        next = std::move(spare_);
        copy({all}, next);
    } else {
        // With nothing to reuse, the picture is taken fresh from the canvas.
        next = canvas_->image();
    }
    // The shown picture, once let go of, is the next one's memory, whatever its size.
    spare_ = std::move(picture_);
    // The old picture, now the spare, lacks exactly this change when its size still matches, and
    // lacks everything otherwise.
    spareStale_ = fits(spare_) ? changed : std::vector<PixelRect>{all};
    picture_ = std::move(next);
}

void GraphCore::expandToWholeRepaints(std::vector<Rect>& damaged) const {
    std::vector<Rect> wholes;
    // Only placed views are visited; an unplaced view hides its whole subtree.
    std::function<void(const Node&)> collect = [&](const Node& node) {
        if (!node.isPlaced()) {
            return;
        }
        if (node.element->repaintsWhole()) {
            wholes.push_back(node.paintBounds);
        }
        for (const auto& child : node.children) {
            collect(*child);
        }
    };
    collect(*root_);
    if (wholes.empty()) {
        return;
    }
    for (Rect& rect : damaged) {
        // Twice, for a shadow inside another's reach.
        for (int round = 0; round < 2; ++round) {
            for (const Rect& whole : wholes) {
                if (whole.intersects(rect)) {
                    rect = unite(rect, whole);
                }
            }
        }
    }
}

AccessibilityNode GraphCore::accessibilityTree() {
    // The top node always exists, as a container at the graph's size; its children come only when
    // the tree does, and source is null otherwise.
    AccessibilityNode tree;
    tree.isContainer = true;
    tree.frame = Rect(Point{}, size_);
    tree.source = root_.get();
    if (root_) {
        root_->element->accessibility(*root_, tree.children);
    }
    return tree;
}

}  // namespace ombrix::ui::detail
