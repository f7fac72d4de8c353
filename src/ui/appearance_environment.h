// The environment values the platform's appearance service decides: the colour scheme, the contrast,
// Reduce Motion, the accent colour and Full Keyboard Access (`fullKeyboardAccessKey`), kept up to date as
// the person changes them.
//
// - The colour scheme is dark under darkAqua and vibrantDark, light otherwise; the contrast is
//   increased with the Increase Contrast setting; the accent colour is the service's under the matching
//   appearance (its high-contrast form with increased contrast), with its fallbacks.
// - `values()` holds the values as last read; on a change of appearance or display options the
//   adapter reads them again and then calls its observers, on the main loop.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/appearance.h"
#include "runtime/handler_list.h"
#include "runtime/subscription.h"
#include "ui/environment_values.h"

namespace ombrix::ui {

class AppearanceEnvironment {
public:
    explicit AppearanceEnvironment(std::shared_ptr<Appearance> appearance);
    AppearanceEnvironment(const AppearanceEnvironment&) = delete;
    AppearanceEnvironment& operator=(const AppearanceEnvironment&) = delete;

    // Writes what the appearance decides into `values`, leaving the rest as it was.
    static void fill(EnvironmentValues& values, const Appearance& appearance);

    // `base` with the appearance's values, as last read.
    EnvironmentValues values(EnvironmentValues base = {}) const;

    // Calls `changed` after the values were read again.
    [[nodiscard]] Subscription observe(std::function<void()> changed);

private:
    void refresh();

    std::shared_ptr<Appearance> appearance_;
    EnvironmentValues values_;
    HandlerList<void()> observers_;
    Subscription appearanceSubscription_;
    Subscription optionsSubscription_;
};

}  // namespace ombrix::ui
