/*
 * Lays the rows out in a vertical stack inside a named coordinate space, gives each row a drag
 * gesture and a geometry observer, and overlays an accent line at the current insertion gap. The
 * observers record every row's frame in rowFrames. The drag handlers read those frames through
 * gapAt, set dragged and insertion while moving, and on release clear both and call onMove. The
 * State handles are copied into the closures, so they update the list's state after body has
 * returned.
 */
#include "ui/reorderable_list.h"

#include <algorithm>

#include "ui/containers.h"
#include "ui/pointer_event.h"
#include "ui/primitives.h"

namespace ombrix::ui {

namespace {

// The coordinate space of the list's own rows.
constexpr const char* kListSpace = "ombrix.reorderableList";

}  // namespace

// Scans only rows that have a recorded frame, so a y below every known middle gives rowCount even
// while frames lag behind rows. Example: middles at 10, 30 and 50 with y = 35 give 2; y = 60 gives
// 3.
std::size_t ReorderableList::gapAt(const std::vector<Rect>& frames, std::size_t rowCount, double y) {
    const std::size_t known = std::min(frames.size(), rowCount);
    for (std::size_t i = 0; i < known; ++i) {
        if (y < frames[i].midY()) {
            return i;
        }
    }
    return rowCount;
}

View ReorderableList::body() const {
    const std::size_t count = rows.size();
    const std::optional<std::size_t> draggedRow = dragged.get();
    const std::optional<std::size_t> gap = insertion.get();
    const State<std::optional<std::size_t>> draggedState = dragged;
    const State<std::optional<std::size_t>> insertionState = insertion;
    const State<std::vector<Rect>> frames = rowFrames;
    const auto move = onMove;

    std::vector<std::pair<ViewId, View>> shown;
    for (std::size_t i = 0; i < count; ++i) {
        DragGesture gesture;
        gesture.minimumDistance = kMinimumDragDistance;
        gesture.coordinateSpace = CoordinateSpace::named(kListSpace);
        gesture.onChanged = [i, count, draggedState, insertionState, frames](const DragValue& value) {
            // Each handler writes only on change, so a drag that stays over the same gap sets no
            // state.
            if (draggedState.get() != i) {
                draggedState.set(i);
            }
            const std::size_t at = gapAt(frames.get(), count, value.location.y);
            if (insertionState.get() != at) {
                insertionState.set(at);
            }
        };
        gesture.onEnded = [i, count, draggedState, insertionState, frames, move](const DragValue& value) {
            // The gap comes from the release point, not from insertion. Example: row 2 released at
            // gap 0 calls move(2, 0); released at gap 2 or 3 it calls nothing.
            const std::size_t to = gapAt(frames.get(), count, value.location.y);
            draggedState.set(std::nullopt);
            insertionState.set(std::nullopt);
            // The gaps on either side of the row leave it where it is.
            if (to != i && to != i + 1 && move) {
                move(i, to);
            }
        };
        View row = rows[i]
                       .second
                       .onGeometryChange(CoordinateSpace::named(kListSpace),
                                         [i, frames](const Rect& frame) {
                                             frames.modify([&](std::vector<Rect>& all) {
                                                 // Rows may report in any order, so the vector grows
                                                 // with null rects until it can hold index i.
                                                 if (all.size() <= i) {
                                                     all.resize(i + 1, Rect::null());
                                                 }
                                                 all[i] = frame;
                                             });
                                         })
                       .gesture(std::move(gesture))
                       .opacity(draggedRow == i ? kDraggedOpacity : 1);
        shown.emplace_back(rows[i].first, std::move(row));
    }

    View indicator;
    const std::vector<Rect>& known = rowFrames.get();
    // No line shows before the first drag change or before any frame is known. A gap past the last
    // frame puts the line at the bottom of the last row.
    if (gap && draggedRow && !known.empty()) {
        const double y = *gap < known.size() ? known[*gap].minY() : known.back().maxY();
        indicator = color(ShapeStyle::accent())
                        .frame(std::nullopt, kIndicatorThickness)
                        .offset(0, y - kIndicatorThickness / 2)
                        .accessibilityHidden();
    }
    // The overlay is aligned to the top, so the offset's y places the line's centre on the gap
    // within the list's own space.
    return vstack(HorizontalAlignment::leading, spacing, {forEach(std::move(shown))})
        .overlay(indicator, Alignment::top())
        .coordinateSpace(kListSpace);
}

View reorderableList(std::vector<std::pair<ViewId, View>> rows,
                     std::function<void(std::size_t from, std::size_t to)> onMove) {
    return ReorderableList{std::move(rows), std::move(onMove)};
}

}  // namespace ombrix::ui
