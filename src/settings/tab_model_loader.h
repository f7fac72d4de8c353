// How a Settings tab gets its model from the object graph: made when the tab comes on screen if the
// graph exists, else by a task of the tab that tries again every 0.25 s on the continuous clock until the
// model exists or the tab goes away; meanwhile the tab shows "Ombrix is starting…" while the graph is
// missing. The model lives as long as the tab's view state. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "runtime/clock.h"
#include "runtime/task.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix::TabModelLoader {

inline constexpr Duration kRetryInterval = milliseconds(250);
inline constexpr double kPlaceholderSpacing = 8;

// A spinner over "Ombrix is starting…", filling the tab.
ui::View startingPlaceholder();

// Makes the model when there is none and `make` gives one.
template <class Model>
void ensure(const ui::State<std::shared_ptr<Model>>& model,
            const std::function<std::shared_ptr<Model>()>& make) {
    if (model.get() || !make) {
        return;
    }
    if (std::shared_ptr<Model> made = make()) {
        model.set(std::move(made));
    }
}

// Tries again every `kRetryInterval` until the model exists or the task is cancelled.
template <class Model>
Task<void> await(ui::State<std::shared_ptr<Model>> model, std::function<std::shared_ptr<Model>()> make) {
    while (!model.get()) {
        co_await sleepFor(kRetryInterval);
        if (co_await isCancelled()) {
            co_return;
        }
        ensure(model, make);
    }
}

}  // namespace ombrix::TabModelLoader
