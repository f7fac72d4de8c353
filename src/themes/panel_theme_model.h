// PanelThemeModel: the resolved theme of one panel, kept current.
//
// Main thread. The live panel's model holds one for the life of the program; a Settings preview holds
// another while it shows. It resolves the theme of the panel group "main" of the panel document in force
// with the theme environment, and re-resolves once, a main-loop turn after the first change of anything
// it read (the document, the Mac's appearance, the accessibility options, the accent); a pending
// re-resolution of an older tracking is dropped. `panel` is written only when the result differs, and
// each new result then goes to the change observers (the panel window applies it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "config/preferences.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "themes/panel_theme_environment.h"
#include "themes/panel_theme_resolved.h"

namespace ombrix {

class PanelThemeModel : public std::enable_shared_from_this<PanelThemeModel> {
public:
    // Resolves at once and starts tracking.
    static std::shared_ptr<PanelThemeModel> make(std::shared_ptr<Preferences> preferences,
                                                 std::shared_ptr<PanelThemeEnvironment> environment);
    PanelThemeModel(const PanelThemeModel&) = delete;
    PanelThemeModel& operator=(const PanelThemeModel&) = delete;

    // One resolution of `surface` from the document in force and the environment.
    static PanelTheme::Resolved resolve(PanelTheme::Surface surface, const Preferences& preferences,
                                        const PanelThemeEnvironment& environment);

    const PanelTheme::Resolved& panel() const { return panel_.get(); }
    // Where the document is read and the environment it resolves with, for one-off resolutions of
    // other surfaces (the drag picture's plate).
    const Preferences& preferences() const { return *preferences_; }
    const PanelThemeEnvironment& environment() const { return *environment_; }
    int64_t observationGeneration() const { return observationGeneration_; }

    // Told of each new resolved theme after construction.
    [[nodiscard]] Subscription addChangeObserver(std::function<void(PanelTheme::Resolved)> observer,
                                                 Executor executor = Executor::immediate());

private:
    PanelThemeModel(std::shared_ptr<Preferences> preferences,
                    std::shared_ptr<PanelThemeEnvironment> environment);
    PanelTheme::Resolved trackResolution();
    void track();

    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<PanelThemeEnvironment> environment_;
    Observable<PanelTheme::Resolved> panel_;
    int64_t observationGeneration_ = 0;
    HandlerList<void(PanelTheme::Resolved)> changeObservers_;
};

}  // namespace ombrix
