// SafetySettingsView: the Settings window's Safety tab, a grouped form of five sections: the two
// permissions with a way to ask for each, the privacy guard switch, the known side effects of hiding on
// the running macOS, how to get every icon back, and the ways of opening hidden icons the program has
// learned, with a way to forget them.
//
// Everything but the privacy switch's binding is read while the tab draws, so it follows the permission
// center, the strategy store and (the next time it draws) the screens. Without the object graph the
// permissions are not shown, nothing counts as learned, and a change of the switch is only saved. A
// change of the switch (not its first value) is a change the person asked for: the hiding controller
// hears of it, the privacy guard's hiding client follows it and a reconcile is asked for, in that order.
//
// Main thread, like every view. The tab is built afresh each time it comes on screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "opening/open_strategy_store.h"
#include "platform/keyboard_layouts.h"
#include "platform/screens.h"
#include "settings/settings_outside.h"
#include "settings/settings_permissions.h"
#include "ui/view.h"

namespace ombrix {

struct SafetySettingsServices {
    OSVersionFlags flags;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<KeyboardLayouts> keyboardLayouts;
    std::shared_ptr<SettingsOutside> outside;
    // The object graph's; none without it.
    std::shared_ptr<SettingsPermissions> permissions;
    std::shared_ptr<HidingController> hiding;
    std::shared_ptr<OpenStrategyStore> strategies;
};

// One fact: a symbol in the secondary style and a sentence that wraps as it needs.
struct FactRow {
    std::string symbol;
    std::string text;

    ui::View body() const;
};

// A permission: its state as a coloured mark and a word, what it is for, and, while it is missing, a way
// to ask for it.
struct PermissionRow {
    static constexpr double kSpacing = 12;
    static constexpr double kTextSpacing = 2;
    static constexpr double kSpacerMinimum = 8;

    std::string title;
    std::string detail;
    bool isGranted = false;
    std::function<ui::View()> actions;

    ui::View body() const;
};

struct SafetySettingsView {
    static constexpr double kLearnedSpacing = 12;
    static constexpr double kSpacerMinimum = 8;

    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<const SafetySettingsServices> services;

    // The ways of opening learned so far, in words: none, one app, or how many.
    static std::string learnedSummary(std::size_t count);
    ui::View body() const;

private:
    ui::View permissionsSection() const;
    ui::View privacySection() const;
    ui::View sideEffectsSection() const;
    ui::View somethingWrongSection() const;
    ui::View learnedSection() const;
};

}  // namespace ombrix
