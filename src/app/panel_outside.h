// What the panel needs of the application, filled in here: the Edit shortcuts for the panel's text
// fields, a fresh permission read when the panel opens, and the reveal hint (which does not exist yet,
// so a hint shows nothing). Also the icon opener's calls the panel model makes, which do nothing until
// the opener exists: no icon opens, and no icon is known as a system item or as undrawn.
//
// Main thread. Built by the application environment at the panel's step; each holds what it calls
// weakly, so a call after that is gone does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "panel/panel_coordinator.h"
#include "panel/panel_view_model.h"
#include "platform/application.h"

namespace ombrix {

class PermissionCenter;

class PanelOutside final : public PanelCoordinator::Outside {
public:
    PanelOutside(std::weak_ptr<Application> application, std::weak_ptr<PermissionCenter> permissions)
        : application_(std::move(application)), permissions_(std::move(permissions)) {}

    bool editKeyEquivalent(const Event& event) override;
    void requestPermissionRead() override;
    void showRevealHint(const std::string& text, Duration duration, const Rect& anchor) override;

private:
    std::weak_ptr<Application> application_;
    std::weak_ptr<PermissionCenter> permissions_;
};

class NoItemOpener final : public PanelViewModel::Opener {
public:
    Task<PanelViewModel::OpenOutcome> open(MenuBarItem item, PanelViewModel::OpenAction action,
                                           bool quiet) override;
    std::optional<std::string> systemItemID(const MenuBarItem& item) const override;
    std::optional<std::string> undrawnTooltip(const MenuBarItem& item) const override;
};

}  // namespace ombrix
