// What the panel needs of the application, filled in here: the Edit shortcuts for the panel's text
// fields, a fresh permission read when the panel opens, and its hints, shown by the program's one reveal
// hint (the opener's caption). Also the icon opener's calls the panel model makes: opening an icon, and
// whether it is a system item or one macOS never draws; once the opener is gone they do nothing.
//
// Main thread. Built by the application environment at the panel's step; each holds what it calls
// weakly, so a call after that is gone does nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "opening/item_opener.h"
#include "opening/reveal_hint_presenter.h"
#include "panel/panel_coordinator.h"
#include "panel/panel_view_model.h"
#include "platform/application.h"

namespace ombrix {

class PermissionCenter;

class PanelOutside final : public PanelCoordinator::Outside {
public:
    // `hint` may be none: no hint shows.
    PanelOutside(std::weak_ptr<Application> application, std::weak_ptr<PermissionCenter> permissions,
                 std::shared_ptr<RevealHintPresenter> hint)
        : application_(std::move(application)),
          permissions_(std::move(permissions)),
          hint_(std::move(hint)) {}

    bool editKeyEquivalent(const Event& event) override;
    void requestPermissionRead() override;
    void showRevealHint(const std::string& text, Duration duration, const Rect& anchor) override;

private:
    std::weak_ptr<Application> application_;
    std::weak_ptr<PermissionCenter> permissions_;
    std::shared_ptr<RevealHintPresenter> hint_;
};

// The panel's opens go to the program's one opener of hidden icons, held weakly: once it is gone an open
// answers `cancelled`.
class PanelItemOpener final : public PanelViewModel::Opener {
public:
    PanelItemOpener(std::weak_ptr<ItemOpener> opener,
                    std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID)
        : opener_(std::move(opener)), systemItemID_(std::move(systemItemID)) {}

    Task<PanelViewModel::OpenOutcome> open(MenuBarItem item, PanelViewModel::OpenAction action,
                                           bool quiet) override;
    std::optional<std::string> systemItemID(const MenuBarItem& item) const override;
    std::optional<std::string> undrawnTooltip(const MenuBarItem& item) const override;

private:
    std::weak_ptr<ItemOpener> opener_;
    std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID_;
};

}  // namespace ombrix
