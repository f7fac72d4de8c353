/*
 * Routes a drag of files to the nearest view wrapped by `onDrop` and runs that view's drop action.
 * `DropElement` is the modifier that `onDrop` adds, and its whole frame counts as a hit.
 * `DropRouter` finds a target by hit testing from the root and then climbing parents. It keeps
 * that target only as a weak handle, so a target whose handle has expired counts as none. `moved`
 * and `exited` move the targeted state from one view's binding to another, and `dropped` clears it
 * before the action runs.
 */
#include "ui/detail/drop_router.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "ui/binding.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"

namespace ombrix::ui {

// The check is a case-sensitive prefix match on the URL text.
bool isFileURL(const std::string& url) {
    return url.starts_with("file://");
}

}  // namespace ombrix::ui

namespace ombrix::ui::detail {

namespace {

class DropElement final : public ModifierElement {
public:
    DropElement(View content, std::function<bool(const std::vector<std::string>&, Point)> action,
                std::optional<Binding<bool>> isTargeted)
        : ModifierElement(std::move(content)),
          action_(std::move(action)),
          isTargeted_(std::move(isTargeted)) {}

    std::string name() const override { return "Drop"; }
    bool drawsSameAs(const Element&) const override { return true; }
    // A drop lands anywhere in the view's frame, drawn or not.
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }

    // Writes the binding only when its value differs, and does nothing when no binding was given.
    void setTargeted(bool targeted) const {
        if (isTargeted_ && isTargeted_->get() != targeted) {
            isTargeted_->set(targeted);
        }
    }
    bool drop(const Node& node, const FileDrag& drag) const {
        std::vector<std::string> files;
        // Non-file URLs are filtered out before the action sees the list. The location is made
        // relative to the frame's top-left, so a drag at (120, 50) over a frame with minX 100 and
        // minY 40 gives (20, 10). An empty action yields false.
        std::copy_if(drag.fileURLs.begin(), drag.fileURLs.end(), std::back_inserter(files), isFileURL);
        return action_ && action_(files, Point{drag.location.x - node.frame.minX(),
                                               drag.location.y - node.frame.minY()});
    }

private:
    std::function<bool(const std::vector<std::string>&, Point)> action_;
    std::optional<Binding<bool>> isTargeted_;
};

// A retired node counts as having no drop element, so it is never chosen and never told it lost
// the targeting.
const DropElement* dropElementOf(const Node* node) {
    return node != nullptr && !node->retired ? dynamic_cast<const DropElement*>(node->element.get())
                                             : nullptr;
}

}  // namespace

DropRouter::~DropRouter() = default;

Node* DropRouter::targetAt(const FileDrag& drag) {
    // With no file URL there is no target, so `moved` returns false and `retarget` clears any
    // earlier target.
    if (std::none_of(drag.fileURLs.begin(), drag.fileURLs.end(), isFileURL)) {
        return nullptr;
    }
    Node& root = core_.root();
    // Climbs from the front-most hit node toward the root, so the innermost enabled `onDrop` wins
    // over the ones around it.
    for (Node* node = root.element->hitTest(root, drag.location); node != nullptr; node = node->parent) {
        if (dropElementOf(node) != nullptr && node->environment->isEnabled) {
            return node;
        }
    }
    return nullptr;
}

void DropRouter::retarget(Node* node) {
    // If the old node's handle has expired, `lock` yields null and the previous target counts as
    // none.
    auto handle = target_.lock();
    Node* previous = handle ? handle->node : nullptr;
    // Staying on the same target writes no binding.
    if (previous == node) {
        return;
    }
    if (const DropElement* element = dropElementOf(previous)) {
        element->setTargeted(false);
    }
    // The old target is cleared before the new one is marked, so at most one binding reads true.
    target_ = node != nullptr ? node->handle : std::weak_ptr<NodeHandle>();
    if (const DropElement* element = dropElementOf(node)) {
        element->setTargeted(true);
    }
}

bool DropRouter::moved(const FileDrag& drag) {
    Node* node = targetAt(drag);
    retarget(node);
    return node != nullptr;
}

void DropRouter::exited() {
    retarget(nullptr);
}

bool DropRouter::dropped(const FileDrag& drag) {
    Node* node = targetAt(drag);
    // The target is found before targeting ends, so the action runs with the binding already
    // false.
    retarget(nullptr);
    const DropElement* element = dropElementOf(node);
    return element != nullptr && element->drop(*node, drag);
}

ElementPointer makeDrop(View content, std::function<bool(const std::vector<std::string>&, Point)> action,
                        std::optional<Binding<bool>> isTargeted) {
    return std::make_shared<const DropElement>(std::move(content), std::move(action), std::move(isTargeted));
}

}  // namespace ombrix::ui::detail

namespace ombrix::ui {

View View::onDrop(std::function<bool(const std::vector<std::string>& fileURLs, Point location)> action,
                  std::optional<Binding<bool>> isTargeted) const {
    return View(detail::makeDrop(*this, std::move(action), std::move(isTargeted)));
}

}  // namespace ombrix::ui
