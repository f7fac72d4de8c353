// The Safety tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over what it is handed here: the screens and keyboard layouts, the program's one preferences, and what
// exists only once the object graph does (its permission center, hiding controller and learned ways of
// opening), asked for as the tab is built. Before the graph exists the tab shows no permissions.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "menubar/os_version_flags.h"
#include "platform/keyboard_layouts.h"
#include "platform/screens.h"
#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

class HidingController;
class OpenStrategyStore;
class Preferences;

// What the Safety tab uses of the program.
struct SafetyTabInputs {
    OSVersionFlags flags;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<KeyboardLayouts> keyboardLayouts;
    std::shared_ptr<SettingsOutside> outside;
    // The program's one preferences, made on first use.
    std::function<std::shared_ptr<Preferences>()> preferences;
    // The object graph's; none until the graph exists.
    std::function<std::shared_ptr<HidingController>()> hiding;
    std::function<std::shared_ptr<OpenStrategyStore>()> strategies;
};

SettingsTabViews::Maker makeSafetyTab(SafetyTabInputs inputs);

}  // namespace ombrix
