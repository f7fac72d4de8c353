// The chevron menu: built once, brought up to date before it shows, attached only while in use.
#include "menubar/own_status_items.h"
#include "panel/chevron/status_item_controller.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Observers see real changes only: each field is written when it differs.
void setTitle(MenuItem& item, const std::string& title) {
    if (item.title != title) {
        item.title = title;
    }
}
void setHidden(MenuItem& item, bool hidden) {
    if (item.isHidden != hidden) {
        item.isHidden = hidden;
    }
}
void setToolTip(MenuItem& item, const std::string& toolTip) {
    if (item.toolTip != toolTip) {
        item.toolTip = toolTip;
    }
}
void setState(MenuItem& item, ControlState state) {
    if (item.state != state) {
        item.state = state;
    }
}

}  // namespace

// Keeps the text up to the first period followed by a space, then caps it at kShortDetailLength
// characters as counted by unicode::characterCount. For example, a 200-character first sentence
// becomes 139 characters plus an ellipsis, 140 in all. A period at the very end has no following
// space, so a single sentence is kept whole.
std::string StatusItemController::shortDetail(const std::string& detail) {
    std::string text = detail;
    if (size_t end = text.find(". "); end != std::string::npos) {
        text = text.substr(0, end) + ".";
    }
    if (unicode::characterCount(text) > kShortDetailLength) {
        text = std::string(unicode::characterPrefix(text, kShortDetailLength - 1)) + "…";
    }
    return text;
}

// Builds the items whose text refreshMenu rewrites and keeps them in fields; the fixed items are
// added but not kept. Each action holds the controller weakly and does nothing once the controller
// is gone.
void StatusItemController::buildMenu() {
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    auto action = [weak](void (StatusItemController::*method)()) {
        return [weak, method] {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    };
    // The delegate is held weakly as well, because the controller owns menu_ and the menu must not
    // own the controller back.
    menu_->delegate = std::weak_ptr<MenuDelegate>(shared_from_this());
    // The state and detail lines are disabled, so they cannot be chosen. Their titles come from
    // refreshMenu.
    stateItem_ = MenuItem::make({});
    stateItem_->isEnabled = false;
    detailItem_ = MenuItem::make({});
    detailItem_->isEnabled = false;
    fixItem_ = MenuItem::make(localized("Fix…"), action(&StatusItemController::fixPause));
    pauseItem_ = MenuItem::make(localized("Pause Hiding"), action(&StatusItemController::togglePause));
    reactionsItem_ = MenuItem::make(localized("Pause Notification Reactions"),
                                    action(&StatusItemController::toggleReactions));
    auto showAllItem =
        MenuItem::make(localized("Show All Icons"), action(&StatusItemController::showAll), "h");
    showAllItem->keyEquivalentModifierMask =
        ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
    updateItem_ =
        MenuItem::make(localized("Check for Updates…"), action(&StatusItemController::checkForUpdates));
    // Held weakly: the world keeps an open or attached menu, and the menu must not keep the world.
    std::weak_ptr<Application> weakApplication = platform_.application;
    auto quit = MenuItem::make(
        localized("Quit Ombrix"),
        [weakApplication] {
            if (auto application = weakApplication.lock()) {
                application->terminate();
            }
        },
        "q");

    menu_->addItem(stateItem_);
    menu_->addItem(detailItem_);
    menu_->addItem(fixItem_);
    menu_->addItem(pauseItem_);
    menu_->addItem(reactionsItem_);
    menu_->addItem(showAllItem);
    menu_->addItem(MenuItem::separator());
    menu_->addItem(MenuItem::make(localized("Choose Apps…"), action(&StatusItemController::chooseApps)));
    menu_->addItem(MenuItem::make(localized("Settings…"), action(&StatusItemController::showSettings), ","));
    menu_->addItem(updateItem_);
    menu_->addItem(MenuItem::make(localized("Send Feedback…"), action(&StatusItemController::sendFeedback)));
    menu_->addItem(MenuItem::separator());
    menu_->addItem(quit);
    // Fills the variable items at once, so the first opening already shows current text.
    refreshMenu();
}

// The item is hidden when no updater function is set or it reports none. Its title names a found
// version, and otherwise offers a check.
void StatusItemController::refreshUpdateItem() {
    const bool hasUpdater = services_.hasUpdater && services_.hasUpdater();
    setHidden(*updateItem_, !hasUpdater);
    std::optional<std::string> version = services_.pendingVersion ? services_.pendingVersion() : std::nullopt;
    setTitle(*updateItem_,
             version ? localized("Update Available: %@…", {*version}) : localized("Check for Updates…"));
}

// Also runs from menuNeedsUpdate and showMenu, so the text is current each time the menu shows.
// Without a connected hiding controller, only the fallback line stays, and the fix destination is
// cleared so fixPause does nothing.
void StatusItemController::refreshMenu() {
    refreshUpdateItem();
    const std::shared_ptr<ChevronHiding>& hiding = environment_.hiding;
    if (!connected_ || !hiding) {
        setTitle(*stateItem_, localized("Hiding is not available"));
        setTitle(*detailItem_, {});
        setToolTip(*detailItem_, {});
        setHidden(*detailItem_, true);
        setHidden(*fixItem_, true);
        fixDestination_.reset();
        setHidden(*pauseItem_, true);
        return;
    }
    setTitle(*stateItem_, hiding->statusLine(true));
    const std::optional<ChevronHiding::Pause> pause = hiding->pause();
    // A pause with a detail shows its first sentence as the title and the whole detail as the
    // tooltip.
    if (pause && pause->detail) {
        setTitle(*detailItem_, shortDetail(*pause->detail));
        setToolTip(*detailItem_, *pause->detail);
        setHidden(*detailItem_, false);
    } else {
        setTitle(*detailItem_, {});
        setToolTip(*detailItem_, {});
        setHidden(*detailItem_, true);
    }
    // Only two pause kinds get a Fix item: wrong location leads to the install location settings
    // and missing accessibility to accessibility. Any other pause hides the item.
    fixDestination_.reset();
    if (pause && pause->kind == ChevronHiding::PauseKind::wrongLocation) {
        fixDestination_ = PanelViewModel::SettingsDestination::of(
            PanelViewModel::SettingsDestination::Kind::installLocation);
    } else if (pause && pause->kind == ChevronHiding::PauseKind::accessibilityMissing) {
        fixDestination_ =
            PanelViewModel::SettingsDestination::of(PanelViewModel::SettingsDestination::Kind::accessibility);
    }
    setHidden(*fixItem_, !fixDestination_);
    setHidden(*pauseItem_, false);
    setTitle(*pauseItem_, hiding->offersResume() ? localized("Resume Hiding") : localized("Pause Hiding"));
    // Without preferences, the reactions checkmark keeps its last state.
    if (environment_.preferences) {
        const bool paused = environment_.preferences->panelConfig().notificationSettings().reactionsPaused;
        setState(*reactionsItem_, paused ? ControlState::on : ControlState::off);
    }
}

// ---- Showing and hiding the menu

void StatusItemController::showMenu() {
    // With no button the menu cannot show, so the pending flag and any session end waiting on the
    // menu are cleared here instead of in menuDidClose.
    StatusBarButton* b = button();
    if (!b) {
        isMenuPending_ = false;
        if (endsSessionAfterMenu_) {
            endsSessionAfterMenu_ = false;
            endExpandedSession();
        }
        return;
    }
    refreshMenu();
    // The menu is attached only for this click and detached again on close, so later plain clicks
    // reach the chevron's own handling.
    statusItem_->setMenu(menu_);
    b->performClick();
    // If menuWillOpen has run by the time performClick returns, isMenuOpen_ is already true and no
    // detach timer is scheduled.
    if (!isMenuOpen_) {
        // A menu that never opened would stay attached and swallow the next plain click.
        detachTimer_ = Runtime::current().mainLoop().schedule(kMenuDetachDelay, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->detachMenuIfClosed();
            }
        });
    }
}

// Runs kMenuDetachDelay after showMenu. A menu that opened in the meantime is left for
// menuDidClose to detach.
void StatusItemController::detachMenuIfClosed() {
    if (isMenuOpen_) {
        return;
    }
    isMenuPending_ = false;
    if (statusItem_) {
        statusItem_->setMenu(nullptr);
    }
    if (endsSessionAfterMenu_) {
        endsSessionAfterMenu_ = false;
        endExpandedSession();
    }
}

void StatusItemController::menuNeedsUpdate(Menu& /*menu*/) {
    refreshMenu();
}

void StatusItemController::menuWillOpen(Menu& /*menu*/) {
    isMenuOpen_ = true;
    isMenuPending_ = false;
}

// The session ends first, then the menu is detached, then the highlight follows whether the panel
// is open, so the button stays lit only while the panel shows.
void StatusItemController::menuDidClose(Menu& /*menu*/) {
    isMenuOpen_ = false;
    isMenuPending_ = false;
    if (endsSessionAfterMenu_) {
        endsSessionAfterMenu_ = false;
        endExpandedSession();
    }
    if (statusItem_) {
        statusItem_->setMenu(nullptr);
    }
    if (StatusBarButton* b = button()) {
        b->setHighlighted(isPanelOpen());
    }
}

// ---- Actions

void StatusItemController::fixPause() {
    // Uses the destination chosen by the last refreshMenu. If the panel coordinator is alive it
    // opens the destination; otherwise Settings opens on that destination's tab.
    if (!fixDestination_) {
        return;
    }
    if (auto panel = panel_.lock()) {
        panel->onOpenSettingsHandler(*fixDestination_);
    } else if (services_.showSettings) {
        services_.showSettings(fixDestination_->settingsTab());
    }
}

// Resume wins when it is offered. Otherwise any icon opening in progress is cancelled before
// hiding is paused.
void StatusItemController::togglePause() {
    const std::shared_ptr<ChevronHiding>& hiding = environment_.hiding;
    if (!connected_ || !hiding) {
        return;
    }
    if (hiding->offersResume()) {
        hiding->resume();
        return;
    }
    if (environment_.cancelOpening) {
        environment_.cancelOpening();
    }
    hiding->pauseByUser();
}

void StatusItemController::toggleReactions() {
    if (connected_ && environment_.preferences) {
        environment_.preferences->toggleReactionsPaused();
    }
}

// With a connected hiding controller this pauses hiding the same way togglePause does. Without one
// it releases the shared mechanism instead.
void StatusItemController::showAll() {
    if (connected_ && environment_.hiding) {
        if (environment_.cancelOpening) {
            environment_.cancelOpening();
        }
        environment_.hiding->pauseByUser();
    } else if (services_.releaseSharedMechanism) {
        services_.releaseSharedMechanism();
    }
}

void StatusItemController::chooseApps() {
    // Both Settings actions close the panel first. chooseApps names the menuBarItems tab, while
    // showSettings passes none so the last tab stays.
    closePanel(OverflowPanelController::CloseReason::programmatic);
    if (services_.showSettings) {
        services_.showSettings(std::string("menuBarItems"));
    }
}

void StatusItemController::showSettings() {
    closePanel(OverflowPanelController::CloseReason::programmatic);
    if (services_.showSettings) {
        services_.showSettings(std::nullopt);
    }
}

void StatusItemController::checkForUpdates() {
    // Does nothing unless an updater exists and a check function is set.
    if (services_.hasUpdater && services_.hasUpdater() && services_.checkForUpdates) {
        services_.checkForUpdates();
    }
}

void StatusItemController::sendFeedback() {
    // Does nothing without a workspace.
    if (platform_.workspace) {
        platform_.workspace->openURL(kFeedbackURL);
    }
}

}  // namespace ombrix
