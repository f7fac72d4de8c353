// PanelThemeEnvironment: the Mac's state a theme resolution depends on (the app's light or dark
// appearance, Reduce Transparency, Increase Contrast, the accent colour under both appearances) and the
// running macOS.
//
// Main thread. One per program, built by the application environment and kept for its life; it watches
// the app's appearance, the accessibility display options and the system colours and stores what changed,
// each observable field written only when its value differs, so one change of the system leads to one
// re-resolution of the models that read it.
#pragma once

#include <memory>

#include "menubar/os_version_flags.h"
#include "platform/appearance.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "themes/panel_theme_resolved.h"

namespace ombrix {

class PanelThemeEnvironment : public std::enable_shared_from_this<PanelThemeEnvironment> {
public:
    // Reads the system now and starts watching it.
    static std::shared_ptr<PanelThemeEnvironment> make(std::shared_ptr<Appearance> appearance,
                                                       OSVersionFlags osVersion);
    PanelThemeEnvironment(const PanelThemeEnvironment&) = delete;
    PanelThemeEnvironment& operator=(const PanelThemeEnvironment&) = delete;

    PanelTheme::Appearance macAppearance() const { return macAppearance_.get(); }
    bool reduceTransparency() const { return reduceTransparency_.get(); }
    bool increaseContrast() const { return increaseContrast_.get(); }
    const PanelTheme::AppearanceColor& accent() const { return accent_.get(); }
    const OSVersionFlags& osVersion() const { return osVersion_; }

    // Re-reads the four observed fields, in the order appearance, transparency, contrast, accent.
    void refresh();

private:
    PanelThemeEnvironment(std::shared_ptr<Appearance> appearance, OSVersionFlags osVersion);
    PanelTheme::Appearance readMacAppearance() const;
    PanelTheme::AppearanceColor readAccent(bool increaseContrast) const;

    std::shared_ptr<Appearance> appearance_;
    const OSVersionFlags osVersion_;
    Observable<PanelTheme::Appearance> macAppearance_{PanelTheme::Appearance::light};
    Observable<bool> reduceTransparency_{false};
    Observable<bool> increaseContrast_{false};
    Observable<PanelTheme::AppearanceColor> accent_{PanelTheme::kDefaultAccent};
    Subscription appearanceObservation_;
    Subscription optionsObservation_;
    Subscription systemColorsObservation_;
};

}  // namespace ombrix
