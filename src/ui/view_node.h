// A read-only handle on one view in a `ViewGraph`, for tests, the harness and the host.
//
// A handle stays valid as long as it is held; once its view leaves the graph it reports `exists()`
// false, an empty kind, a null frame and no children. Frames are in the graph's points after the latest
// layout. `property` gives what the view's element describes of itself, as text: a text's displayed
// lines ("text"), font size and scale; a shape's shape, drawing and line width; a scroll view's offset
// and indicators; a frame's limits; and so on. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/animation.h"
#include "ui/environment_values.h"
#include "ui/view.h"
#include "ui/view_id.h"

namespace ombrix::ui {

namespace detail {
struct NodeHandle;
class Node;
}  // namespace detail

class ViewNode {
public:
    ViewNode() = default;
    explicit ViewNode(std::shared_ptr<detail::NodeHandle> handle) : handle_(std::move(handle)) {}

    bool exists() const;
    // "Text", "HStack", "Padding", a view type's name, ...
    std::string kind() const;
    Rect frame() const;
    Rect frame(const CoordinateSpace& space) const;
    std::optional<std::string> property(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> properties() const;
    // A text's displayed lines joined by line feeds; empty for other views.
    std::string text() const;
    const EnvironmentValues* environment() const;
    std::vector<AnimationRecord> animations() const;
    // Removed with a transition that is still running.
    bool isDeparting() const;
    // How many views of the system's own (those whose `body()` the graph runs, and runs again when what
    // it read changes) this view's subtree holds, this view included.
    std::size_t bodyCount() const;

    std::vector<ViewNode> children() const;
    std::optional<ViewNode> parent() const;

    // The value of a view of the system's own, when this is one of type T.
    template <class T>
    const T* value() const {
        const std::type_info* type = valueType();
        return type != nullptr && *type == typeid(T) ? static_cast<const T*>(valueAddress()) : nullptr;
    }

    // Searches, depth first, this view included.
    std::optional<ViewNode> findKind(std::string_view kind) const;
    std::vector<ViewNode> findAllKind(std::string_view kind) const;
    template <class T>
    std::optional<ViewNode> find() const {
        return findType(typeid(T));
    }
    template <class T>
    std::vector<ViewNode> findAll() const {
        return findAllType(typeid(T));
    }
    // A text, selectable or not, whose content (before any cutting) is `content`.
    std::optional<ViewNode> findText(std::string_view content) const;
    // A list row with this id, or a view given it by `.id`.
    std::optional<ViewNode> findId(const ViewId& id) const;

    bool operator==(const ViewNode& other) const;

private:
    friend class ViewGraph;
    const detail::Node* node() const;
    const std::type_info* valueType() const;
    const void* valueAddress() const;
    std::optional<ViewNode> findType(const std::type_info& type) const;
    std::vector<ViewNode> findAllType(const std::type_info& type) const;

    std::shared_ptr<detail::NodeHandle> handle_;
};

}  // namespace ombrix::ui
