/*
 * Keeps a composite view's node in step with each new value. When the node has no copy or the
 * value differs, a fresh copy replaces it, and each State slot in it is bound to the node's cell
 * at the same offset, or to a new cell. The body reruns on a changed value, a dirty node or a
 * changed environment.
 */
#include "ui/detail/composite_element.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "ui/detail/node.h"
#include "ui/detail/reconciler.h"

namespace ombrix::ui::detail {

std::string typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // The buffer from __cxa_demangle is released with std::free by the unique_ptr. When demangling
    // fails, the raw implementation name is returned.
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void CompositeElementBase::update(Node& node, Reconciler& reconciler) const {
    const bool valueChanged = !node.value || !sameValue(*node.value);
    if (valueChanged) {
        std::unique_ptr<CompositeValueBase> copy = copyValue();
        for (auto& [offset, slot] : copy->states) {
            auto it = node.stateCells.find(offset);
            // A slot that refuses the existing cell at its offset gets a fresh one, which replaces
            // that cell in stateCells.
            if (it != node.stateCells.end() && slot->adopt(it->second)) {
                continue;
            }
            std::shared_ptr<StateCellBase> cell = slot->freshCell();
            slot->adopt(cell);
            node.stateCells[offset] = std::move(cell);
        }
        node.value = std::move(copy);
    }
    // Types without == always count as changed, so their body reruns on every update.
    if (valueChanged || node.dirty || node.environmentChanged) {
        reconciler.runBody(node);
    }
}

void CompositeElementBase::removed(Node&, Reconciler&) const {}

void CompositeElementBase::describe(const Node& node, PropertyList& out) const {
    out.add("type", name());
    out.add("states", std::to_string(node.stateCells.size()));
}

}  // namespace ombrix::ui::detail
