// Platform services the views reach through the environment, put there by the hosting view.
//
// A view that shows a menu (a context menu, a pop-up button) reads the menus service here; outside a
// hosting view it is none and such views show no menu. The hosting view also puts its window here. Text
// fields read the pasteboard (none: cut, copy and paste do nothing) and the input method (none: keys are not
// composed).
#pragma once

#include <memory>

#include "platform/haptic_feedback.h"
#include "platform/input_method.h"
#include "platform/menus.h"
#include "platform/pasteboard.h"
#include "platform/window.h"
#include "ui/environment_values.h"

namespace ombrix::ui {

inline const EnvironmentKey<std::shared_ptr<Menus>> menusKey{nullptr};
inline const EnvironmentKey<std::shared_ptr<Pasteboard>> pasteboardKey{nullptr};
inline const EnvironmentKey<std::shared_ptr<InputMethod>> inputMethodKey{nullptr};
// The window the graph is shown in; none outside a hosting view. Custom views reach it through
// `CustomView::window()`.
inline const EnvironmentKey<std::weak_ptr<Window>> hostWindowKey{std::weak_ptr<Window>()};
// The trackpad's haptic feedback for controls that tap as they pass a mark; none taps nothing.
inline const EnvironmentKey<std::shared_ptr<HapticFeedbackPerformer>> hapticsKey{nullptr};

}  // namespace ombrix::ui
