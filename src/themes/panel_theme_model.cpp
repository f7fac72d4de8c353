/*
 * Resolves the panel theme from the preferences document in force and the theme environment, and
 * keeps the stored result current. `make` builds the model, whose constructor resolves once
 * without tracking, then resolves again under observation tracking so that the first change of
 * anything read posts a re-resolution to the next main-loop turn. Each tracking raises a
 * generation counter, and a posted re-resolution whose generation is no longer current, or whose
 * model is gone, does nothing. Observers hear a result only when it differs from the stored one.
 */
#include "themes/panel_theme_model.h"

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

constexpr std::string_view kMainGroup = "main";

}  // namespace

PanelTheme::Resolved PanelThemeModel::resolve(PanelTheme::Surface surface, const Preferences& preferences,
                                              const PanelThemeEnvironment& environment) {
    const PanelConfig& document = preferences.panelConfig().inForce();
    std::optional<ThemeChoice> theme = document.theme;
    // The "main" group's own theme overrides the document's theme; without that group, or when it
    // has no theme, the document's theme stays.
    if (std::optional<Ombrix> main = document.ombrix(kMainGroup); main && main->theme) {
        theme = main->theme;
    }
    PanelTheme::Input input(environment.osVersion());
    input.theme = theme;
    input.surface = surface;
    input.macAppearance = environment.macAppearance();
    input.reduceTransparency = environment.reduceTransparency();
    input.increaseContrast = environment.increaseContrast();
    input.accent = environment.accent();
    input.dotColor = document.notificationSettings().color;
    return PanelTheme::resolve(input);
}

std::shared_ptr<PanelThemeModel> PanelThemeModel::make(std::shared_ptr<Preferences> preferences,
                                                       std::shared_ptr<PanelThemeEnvironment> environment) {
    // Built with `new` because the constructor is private, which `std::make_shared` cannot call.
    std::shared_ptr<PanelThemeModel> model(
        new PanelThemeModel(std::move(preferences), std::move(environment)));
    // Tracking starts only here, once a shared_ptr owns the model, because `weak_from_this` is
    // empty inside the constructor; observers are not notified of this first result.
    model->panel_.setIfChanged(model->trackResolution());
    return model;
}

PanelThemeModel::PanelThemeModel(std::shared_ptr<Preferences> preferences,
                                 std::shared_ptr<PanelThemeEnvironment> environment)
    : preferences_(std::move(preferences)),
      environment_(std::move(environment)),
      panel_(resolve(PanelTheme::Surface::panel, *preferences_, *environment_)) {}

PanelTheme::Resolved PanelThemeModel::trackResolution() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Raising the counter voids any re-resolution an earlier tracking has already posted.
    const int64_t generation = ++observationGeneration_;
    // A weak pointer, so a pending post does not keep the model alive.
    std::weak_ptr<PanelThemeModel> weak = weak_from_this();
    return withObservationTracking(
        [this] { return resolve(PanelTheme::Surface::panel, *preferences_, *environment_); },
        [weak, generation] {
            // The change handler runs before the new value is stored: re-resolve a turn later, when every
            // field of the same change has been written.
            Runtime::current().mainLoop().post([weak, generation] {
                // Nothing happens when the model is gone or a newer tracking has started.
                auto self = weak.lock();
                if (self && self->observationGeneration_ == generation) {
                    self->track();
                }
            });
        });
}

void PanelThemeModel::track() {
    // Tracking is re-armed before the comparison, so the next change is caught even when this
    // result equals the stored one.
    PanelTheme::Resolved resolved = trackResolution();
    if (panel_.setIfChanged(resolved)) {
        changeObservers_.notify(resolved);
    }
}

Subscription PanelThemeModel::addChangeObserver(std::function<void(PanelTheme::Resolved)> observer,
                                                Executor executor) {
    return changeObservers_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
