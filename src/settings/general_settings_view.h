// GeneralSettingsView: the Settings window's General tab, a grouped form of up to seven sections: the
// move to Applications (macOS 27, while the running copy lies where it may not hide), launch at login,
// the hiding status, what new menu bar icons do, how hidden icons open, the chevron's picture and
// updates. Its controls act on their owners (`Preferences`, `LaunchAtLogin`, `AppUpdater`, the hiding
// controller); it keeps only the location problem it was built with, the last login-item error, whether
// a move runs and the last move error.
//
// A change of the new-icon choice (not its first value) is a change the person asked for: the hiding
// controller hears of it, the privacy guard's hiding client is applied again and a reconcile is asked
// for, in that order; without the object graph nothing happens.
//
// Main thread, like every view. The tab is built afresh each time it comes on screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "runtime/task.h"
#include "settings/app_updater.h"
#include "settings/launch_at_login.h"
#include "settings/menu_bar_symbol_picker.h"
#include "settings/settings_outside.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

class SettingsWindowController;

struct GeneralSettingsServices {
    Platform platform;
    OSVersionFlags flags;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    // None without the object graph.
    std::shared_ptr<HidingController> hiding;
    std::shared_ptr<SettingsOutside> outside;
    std::weak_ptr<SettingsWindowController> settingsWindow;
    // Whether macOS system items can be hidden on this macOS.
    bool systemItemsApply = false;
    SymbolPictures symbolPictures;
    // The move to Applications: ends the program when it succeeds (none), else answers why it failed.
    std::function<Task<std::optional<std::string>>()> moveToApplications;
    // The sentence under the move button.
    std::string moveExplanation;
};

struct GeneralSettingsView {
    static constexpr double kLocationSpacing = 8;
    static constexpr double kLocationPadding = 4;
    static constexpr double kFooterSpacing = 6;
    static constexpr double kRowSpacing = 8;

    std::shared_ptr<const GeneralSettingsServices> services;
    // Why the running copy may not hide from where it lies; fixed when the tab is built.
    std::optional<std::string> locationProblem;
    ui::State<std::optional<std::string>> loginError{};
    ui::State<bool> isMoving{false};
    ui::State<std::optional<std::string>> moveError{};

    ui::View body() const;

private:
    ui::View locationSection() const;
    ui::View loginSection() const;
    ui::View hidingSection() const;
    ui::View newIconsSection() const;
    ui::View openingSection() const;
    ui::View menuBarSection() const;
    ui::View updatesSection() const;
};

}  // namespace ombrix
