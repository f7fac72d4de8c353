// Showing tooltips: what a view's `help` text asks of the place its graph is shown in.
//
// A view with `help(text)` (view.h) asks the presenter of its environment to show the text once the
// pointer has rested over it for `kTooltipDelay` on the runtime's clock, and to hide it when the pointer
// leaves or the view goes. A tooltip may take an appearance of its own (a custom view's, custom_view.h),
// light or dark whatever the system's; none follows the system. The hosting view puts a presenter that
// shows a tooltip window beside its window; the view harness puts one that records the text; without one
// no tooltip shows. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "ui/environment_values.h"

namespace ombrix::ui {

// How long the pointer rests over a view before its tooltip shows.
inline constexpr Duration kTooltipDelay = milliseconds(1000);

class TooltipPresenter {
public:
    virtual ~TooltipPresenter() = default;
    // Shows `text` for the view whose frame in the graph is `anchor`, replacing any tooltip shown.
    virtual void show(const std::string& text, const Rect& anchor, std::optional<ColorScheme> appearance) = 0;
    virtual void hide() = 0;
};

inline const EnvironmentKey<std::shared_ptr<TooltipPresenter>> tooltipPresenterKey{nullptr};

}  // namespace ombrix::ui
