// A column of identified rows the person reorders by dragging them.
//
// A row dragged up or down (past the drag's minimum distance) shows dimmed, and a line between the rows
// shows where it would land. On release `onMove(from, to)` runs with the row's index and the index of
// the gap it lands in, counted in the rows as they stood before the move (0 before the first row, the
// row count after the last), as a list's move action takes them; dropping a row where it was (the gap
// just before or after it) moves nothing and calls nothing. The owner moves its data; the list only
// shows the rows it is given.
//
//   ui::reorderableList(ui::identifiedRows(model->apps(), idOf, rowOf),
//                       [model](std::size_t from, std::size_t to) { model->move(from, to); })
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/state.h"
#include "ui/view.h"
#include "ui/view_id.h"

namespace ombrix::ui {

struct ReorderableList {
    std::vector<std::pair<ViewId, View>> rows;
    std::function<void(std::size_t from, std::size_t to)> onMove;
    double spacing = 0;

    State<std::optional<std::size_t>> dragged{std::nullopt};
    State<std::optional<std::size_t>> insertion{std::nullopt};
    // Each row's frame in the list, from the latest layout.
    State<std::vector<Rect>> rowFrames{};

    static constexpr double kMinimumDragDistance = 4;
    static constexpr double kIndicatorThickness = 2;
    static constexpr double kDraggedOpacity = 0.5;

    // The gap a row dropped at `y` (list coordinates) lands in: before the first row whose middle lies
    // below `y`, else after the last.
    static std::size_t gapAt(const std::vector<Rect>& frames, std::size_t rowCount, double y);

    View body() const;
};

View reorderableList(std::vector<std::pair<ViewId, View>> rows,
                     std::function<void(std::size_t from, std::size_t to)> onMove);

}  // namespace ombrix::ui
