/*
 * Builds the Notifications tab, showing a clear placeholder until a model exists and the
 * three-section form once it does. It tries to make the model as soon as the tab appears, and a
 * task of the view keeps retrying until it succeeds.
 */
#include "settings/panel-notifications/notifications_settings_view.h"

#include <utility>

#include "settings/panel-notifications/notification_apps_section.h"
#include "settings/panel-notifications/notifications_tab_sections.h"
#include "ui/form.h"
#include "ui/primitives.h"

namespace ombrix {

void NotificationsSettingsView::ensureModel() const {
    // An existing model is never replaced. Missing services or a missing factory leave the tab
    // empty without an error.
    if (model.get() || !services || !services->makeModel) {
        return;
    }
    // A null result leaves the state unset, so the retry task tries again on its next pass.
    if (std::shared_ptr<NotificationSettingsModel> made = services->makeModel()) {
        model.set(std::move(made));
    }
}

Task<void> NotificationsSettingsView::awaitModel(NotificationsSettingsView view) {
    // The check comes before the first sleep, so the task ends at once when the model already
    // exists.
    while (!view.model.get()) {
        co_await sleepFor(kRetryInterval);
        if (co_await isCancelled()) {
            co_return;
        }
        view.ensureModel();
    }
}

ui::View NotificationsSettingsView::body() const {
    const std::shared_ptr<NotificationSettingsModel> held = model.get();
    const NotificationsSettingsView self = *this;
    ui::View content = held ? ui::form({IndicatorSection{held, services}, CellDotSection{held},
                                        NotificationAppsSection{held, services->settingsWindow}})
                            : ui::color(ui::ShapeStyle::clear());
    // The `onAppear` call covers a graph that is already ready; the task covers one that comes
    // later.
    return content.onAppear([self] { self.ensureModel(); }).task([self] { return awaitModel(self); });
}

}  // namespace ombrix
