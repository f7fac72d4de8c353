// LaterParts: the parts of the program made after something that asks for them, for the composition
// root to hand out as lookups: the Settings window (made after the tabs that show in it), and the object
// graph and the shortcut controllers (made once launching finished, after the Settings side).
//
// Each part is set once, by the root, as it is made; a lookup answers none until then and once the part
// is gone. It holds the parts weakly: the process keeps them. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "runtime/main_thread.h"

namespace ombrix {

class AppEnvironment;
class SettingsWindowController;
class ShortcutControllers;

class LaterParts {
public:
    std::shared_ptr<SettingsWindowController> settingsWindow() const { return settingsWindow_.lock(); }
    std::shared_ptr<AppEnvironment> graph() const { return graph_.lock(); }
    std::shared_ptr<ShortcutControllers> shortcuts() const { return shortcuts_.lock(); }

    void setSettingsWindow(const std::shared_ptr<SettingsWindowController>& window) {
        setOnce(settingsWindow_, window);
    }
    void setGraph(const std::shared_ptr<AppEnvironment>& graph) { setOnce(graph_, graph); }
    void setShortcuts(const std::shared_ptr<ShortcutControllers>& shortcuts) {
        setOnce(shortcuts_, shortcuts);
    }

private:
    template <typename T>
    static void setOnce(std::weak_ptr<T>& slot, const std::shared_ptr<T>& part) {
        OMBRIX_ASSERT_MAIN_THREAD();
        if (slot.expired()) {
            slot = part;
        }
    }

    std::weak_ptr<SettingsWindowController> settingsWindow_;
    std::weak_ptr<AppEnvironment> graph_;
    std::weak_ptr<ShortcutControllers> shortcuts_;
};

// A lookup of the object graph's part that `get` picks: none until the graph exists.
template <typename Get>
auto fromGraph(std::shared_ptr<const LaterParts> later, Get get) {
    using Part = std::decay_t<decltype(get(std::declval<const AppEnvironment&>()))>;
    return std::function<Part()>([later = std::move(later), get]() -> Part {
        const std::shared_ptr<AppEnvironment> graph = later->graph();
        if (!graph) {
            return {};
        }
        return get(*graph);
    });
}

}  // namespace ombrix
