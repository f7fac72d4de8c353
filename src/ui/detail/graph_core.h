// Internal to the view layer: the machinery behind `ViewGraph` (see view_graph.h for the contract).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "render/canvas.h"
#include "render/text_measurer.h"
#include "runtime/clock.h"
#include "runtime/image.h"
#include "runtime/main_loop.h"
#include "ui/accessibility_node.h"
#include "ui/animation.h"
#include "ui/detail/cached_text_measurer.h"
#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix::ui {
class SymbolSource;
}

namespace ombrix::ui::detail {

class Node;
class Reconciler;

struct GraphStatistics {
    std::size_t bodiesRun = 0;
    std::size_t primitivesDrawn = 0;
    std::size_t flushes = 0;
    std::size_t layouts = 0;
};

class GraphCore {
public:
    GraphCore(View root, Size size, double scale, const render::TextMeasurer& measurer,
              const SymbolSource* symbols, EnvironmentValues environment);
    ~GraphCore();
    GraphCore(const GraphCore&) = delete;
    GraphCore& operator=(const GraphCore&) = delete;

    void setRoot(View root);
    void setSize(Size size);
    void setEnvironment(EnvironmentValues environment);

    // Called inside the write that invalidated the node's body: marks it and posts one flush.
    void markDirty(Node& node);
    // Runs dirty bodies, lays out, records animations and runs the queued actions.
    void flush();
    bool needsFlush() const { return flushPending_; }
    // Flushes now when a flush is pending and none is running.
    void flushIfNeeded();

    void invalidateLayout(Node& node);
    // Layout must run again although no size changed (a scroll moved content).
    void requestLayout();
    void damage(const Rect& rect);

    Image image();
    AccessibilityNode accessibilityTree();
    Node& root() { return *root_; }
    GraphStatistics& statistics() { return statistics_; }
    std::size_t canvasBytes() const { return canvas_ ? canvas_->memoryBytes() : 0; }

    Instant now() const;
    // A one-shot timer on the runtime's main loop.
    TimerHandle schedule(Duration after, std::function<void()> action);
    const std::shared_ptr<const EnvironmentValues>& rootEnvironment() const { return rootEnvironment_; }
    std::uint64_t flushId() const { return flushId_; }
    double scale() const { return scale_; }
    Size size() const { return size_; }
    const render::TextMeasurer& measurer() const { return measurer_; }
    const SymbolSource* symbols() const { return symbols_; }

    // The person scrolls the scroll view at `node` to `offset`.
    void scroll(Node& node, Point offset);
    // The view holding the keyboard focus, if any; moving it tells both views and redraws their rings.
    Node* focusedNode() const;
    void setFocus(Node* node);
    // Focus moves to the next (or previous) focusable view in the order the views stand in the graph,
    // round the end; none focused: the first (or last). A focusable view around others that take the focus
    // is no stop of its own.
    void moveFocus(bool forward);
    // Focus rings show only while the graph's window is key.
    bool showsFocusRing() const { return showsFocusRing_; }
    void setShowsFocusRing(bool shows);
    // Runs after every flush.
    void setDidFlush(std::function<void()> action) { didFlush_ = std::move(action); }

private:
    void scheduleFlush();
    void update(Reconciler& reconciler);
    void layout(Reconciler& reconciler);
    void finishLayout(Node& node, const Transaction& inherited, Reconciler& reconciler);
    void pruneAnimations(Node& node);
    void paintDamage();
    // Brings the picture up to date with the canvas's changed pixels. The picture a window or anyone
    // else still holds is never written: the change goes into the last picture once it is let go of,
    // so a redraw neither makes nor copies a whole picture.
    void present(const std::vector<PixelRect>& changed);
    // Where a view stands among the stops of the Tab loop: the index of the first stop at or inside it, and
    // of the first stop after it.
    struct FocusMark {
        const Node* node = nullptr;
        std::optional<std::size_t> first;
        std::optional<std::size_t> after;
    };
    // The stops of the Tab loop in the order the views stand in the graph, marking where `mark.node` stands.
    void collectFocusable(Node& node, std::vector<Node*>& out, FocusMark& mark);
    // Grows damaged rectangles to the whole of every view that must repaint whole (see Element).
    void expandToWholeRepaints(std::vector<Rect>& damaged) const;

    // Layout measures the same texts again and again, and again at each rebuild of the content.
    CachedTextMeasurer measurer_;
    const SymbolSource* symbols_;
    Size size_;
    double scale_;
    EnvironmentValues environment_;
    std::shared_ptr<const EnvironmentValues> rootEnvironment_;
    View rootView_;
    std::unique_ptr<Node> root_;
    bool rootChanged_ = true;

    std::vector<std::weak_ptr<struct NodeHandle>> dirty_;
    std::optional<Transaction> pendingTransaction_;
    bool flushPending_ = false;
    bool flushing_ = false;
    bool layoutNeeded_ = true;
    std::uint64_t flushId_ = 0;
    std::uint64_t layoutPass_ = 0;

    std::optional<render::Canvas> canvas_;
    Image picture_;
    // The picture before `picture_`, and where it differs from the canvas.
    Image spare_;
    std::vector<PixelRect> spareStale_;
    bool fullRepaint_ = true;
    std::vector<Rect> damage_;

    GraphStatistics statistics_;
    std::function<void()> didFlush_;
    std::weak_ptr<NodeHandle> focused_;
    bool showsFocusRing_ = true;
    // Lets posted work find out that the graph is gone.
    std::shared_ptr<GraphCore*> alive_;
};

}  // namespace ombrix::ui::detail
