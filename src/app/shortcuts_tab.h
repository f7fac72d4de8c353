// The Shortcuts tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over the program's shortcut controllers and its hot-key registry. Until the controllers exist (the
// object graph has not started) the tab is an empty form.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

class HotKeyCenter;
class Preferences;
class ShortcutControllers;

// What the Shortcuts tab uses of the program.
struct ShortcutsTabInputs {
    OSVersionFlags flags;
    std::shared_ptr<HotKeyCenter> hotKeys;
    std::shared_ptr<SymbolicHotKeys> symbolicHotKeys;
    std::shared_ptr<KeyboardLayouts> keyboardLayouts;
    std::shared_ptr<Announcements> announcements;
    // The program's one preferences, made on first use.
    std::function<std::shared_ptr<Preferences>()> preferences;
    // The program's shortcut controllers; none until the object graph has started.
    std::function<std::shared_ptr<ShortcutControllers>()> shortcuts;
};

SettingsTabViews::Maker makeShortcutsTab(ShortcutsTabInputs inputs);

}  // namespace ombrix
