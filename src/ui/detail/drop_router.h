// Internal to the view layer: takes a drag of files to the view under it that takes drops
// (`View::onDrop`).
//
// The target is the innermost view with `onDrop` on the path from the root to the front-most view at
// the drag's point; a drag that carries no file URL has none. As the drag moves from one target to
// another, the one it left is told it is no longer targeted and the new one that it is; a drop runs the
// target's action with the file URLs alone and the point in the target's own coordinates, and ends the
// targeting.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/binding.h"
#include "ui/detail/elements.h"
#include "ui/file_drag.h"

namespace ombrix::ui::detail {

class GraphCore;
class Node;
struct NodeHandle;

ElementPointer makeDrop(View content, std::function<bool(const std::vector<std::string>&, Point)> action,
                        std::optional<Binding<bool>> isTargeted);

class DropRouter {
public:
    explicit DropRouter(GraphCore& core) : core_(core) {}
    ~DropRouter();
    DropRouter(const DropRouter&) = delete;
    DropRouter& operator=(const DropRouter&) = delete;

    // True when a view under the drag would take it.
    bool moved(const FileDrag& drag);
    void exited();
    // True when the view under the drag took the drop.
    bool dropped(const FileDrag& drag);

private:
    Node* targetAt(const FileDrag& drag);
    void retarget(Node* node);

    GraphCore& core_;
    std::weak_ptr<NodeHandle> target_;
};

}  // namespace ombrix::ui::detail
